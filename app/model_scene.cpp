#include "app/model_scene.h"

#include <memory>
#include <utility>

#include "import/import_module.h"
#include "platform/files.h"
#include "platform/module.h"
#include "scene/image_fit.h"
#include "scene/texture_loader.h"

namespace {

// What the last open imported; the texture and geometry steps take from it.
struct ImportedModel {
  std::string path;
  std::string moduleFolder;
  ImportOptions options;
  ImportResult result;
};

// The module's import function; null with the reason in `error`. The module stays loaded.
ImportModelFunction loadImporter(const std::string& moduleFolder, std::string& error) {
  void* module = platform::openModule(platform::joinPath(moduleFolder, kImportModuleFile), error);
  if (!module) return nullptr;
  auto abi =
      reinterpret_cast<ImportAbiFunction>(platform::moduleSymbol(module, kImportAbiSymbol, error));
  auto import = reinterpret_cast<ImportModelFunction>(
      platform::moduleSymbol(module, kImportModelSymbol, error));
  if (!abi || !import) return nullptr;
  if (abi() != kImportModuleAbi) {
    error = "the importer module belongs to another version of the viewer";
    return nullptr;
  }
  return import;
}

bool importInto(ImportedModel& model, std::string& problem, const LogSink& log) {
  std::string error;
  const ImportModelFunction import = loadImporter(model.moduleFolder, error);
  if (!import) {
    problem = model.path + ": cannot load the model importer: " + error;
    return false;
  }
  ImportResult result;
  import(model.path.c_str(), &model.options, &result);
  for (const std::string& warning : result.warnings) log("warning: " + warning);
  if (!result.ok) {
    problem = result.error;
    return false;
  }
  model.result = std::move(result);
  return true;
}

int32_t modelTexture(const ImportedModel& model, int slot, const LogSink& log,
                     const TextureCache& cache) {
  for (const SlotImage& image : model.result.images) {
    if (image.slot != slot) continue;
    const TextureImage& t = image.image;
    const int32_t side = glTextureLimits().maxSide;
    if (t.width <= side && t.height <= side) return uploadTexture(t, log, {}, cache);
    // A GL whose largest texture is smaller than the importer's: the image is made to fit it.
    const TextureImage fitted = fitImage(t, side);
    log("warning: " + model.path + ": " + image.source + " is " + std::to_string(t.width) + " x " +
        std::to_string(t.height) + " pixels, scaled down to " + std::to_string(fitted.width) +
        " x " + std::to_string(fitted.height) + " (the largest texture side here is " +
        std::to_string(side) + ")");
    return fitted.pixels.empty() ? 0 : uploadTexture(fitted, log, {}, cache);
  }
  return 0;
}

}  // namespace

ImportOptions viewerImportOptions() {
  ImportOptions options;
  options.upFromFile = true;
  options.points = true;
  return options;
}

SceneSource modelScene(const std::string& path, const std::string& moduleFolder,
                       const ImportOptions& options) {
  auto model = std::make_shared<ImportedModel>();
  model->path = path;
  model->moduleFolder = moduleFolder;
  model->options = options;
  SceneSource source;
  source.open = [model](std::string& problem, const LogSink& log) {
    return importInto(*model, problem, log);
  };
  source.loadTextures = [model](const std::vector<int32_t>& slots,
                                int32_t(&textures)[kTextureSlots], const LogSink& log,
                                const TextureCache& cache) {
    for (const int32_t slot : slots) textures[slot] = modelTexture(*model, slot, log, cache);
  };
  source.loadGeometry = [model](std::string& problem) {
    SceneGeometry geometry = std::move(model->result.geometry);
    if (geometry.vertexCount == 0) problem = model->path + ": neither faces nor points to draw";
    return geometry;
  };
  return source;
}
