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

bool importInto(ImportedModel& model, std::string& problem, const LogSink& log,
                OpenProgress& progress) {
  std::string error;
  const ImportModelFunction import = loadImporter(model.moduleFolder, error);
  if (!import) {
    problem = model.path + ": cannot load the model importer: " + error;
    return false;
  }
  ImportControl control;
  control.progress = [&progress](float fraction) { progress.fraction = fraction; };
  control.cancel = &progress.stop;
  ImportResult result;
  import(model.path.c_str(), &model.options, &control, &result);
  for (const std::string& warning : result.warnings) log("warning: " + warning);
  if (!result.ok) {
    problem = result.error;
    return false;
  }
  model.result = std::move(result);
  return true;
}

// The model's image for `slot`, handed over (the next open imports them again), made to fit a
// GL whose largest texture is smaller than the importer's.
SlotTexture modelTexture(ImportedModel& model, int slot, const TgaLimits& limits,
                         const LogSink& log) {
  SlotTexture texture;
  for (SlotImage& image : model.result.images) {
    if (image.slot != slot) continue;
    TextureImage& t = image.image;
    const int32_t side = limits.maxSide;
    if (t.width <= side && t.height <= side) {
      texture.found = true;
      texture.image = std::move(t);
      return texture;
    }
    texture.image = fitImage(t, side);
    log("warning: " + model.path + ": " + image.source + " is " + std::to_string(t.width) + " x " +
        std::to_string(t.height) + " pixels, scaled down to " +
        std::to_string(texture.image.width) + " x " + std::to_string(texture.image.height) +
        " (the largest texture side here is " + std::to_string(side) + ")");
    texture.found = !texture.image.pixels.empty();
    return texture;
  }
  return texture;
}

}  // namespace

ImportOptions viewerImportOptions() {
  ImportOptions options;
  options.upFromFile = true;
  options.points = true;
  // The orbit frames the model as it is; centred, its floats keep their detail.
  options.fit = false;
  options.centre = true;
  return options;
}

SceneSource modelScene(const std::string& path, const std::string& moduleFolder,
                       const ImportOptions& options) {
  auto model = std::make_shared<ImportedModel>();
  model->path = path;
  model->moduleFolder = moduleFolder;
  model->options = options;
  // The module (and assimp with it) is loaded here, on the thread that asks for the model,
  // before a picture makes its GL context beside the import: loaded after the driver's threads
  // had started, LeakSanitizer found a block lost at the end of a third of the pictures. A
  // module that cannot be loaded is said when the model is opened.
  std::string later;
  loadImporter(moduleFolder, later);
  SceneSource source;
  source.model = true;
  source.open = [model](std::string& problem, const LogSink& log, OpenProgress& progress) {
    return importInto(*model, problem, log, progress);
  };
  source.decodeTexture = [model](int32_t slot, const TgaLimits& limits, const LogSink& log) {
    return modelTexture(*model, slot, limits, log);
  };
  source.loadGeometry = [model](std::string& problem, const LogSink&) {
    SceneGeometry geometry = std::move(model->result.geometry);
    if (geometry.vertexCount == 0) problem = model->path + ": neither faces nor points to draw";
    return geometry;
  };
  return source;
}
