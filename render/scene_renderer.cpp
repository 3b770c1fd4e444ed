#include "render/scene_renderer.h"

#include <GL/gl.h>

namespace {

constexpr GLsizei kColorStride = sizeof(Color4);  // red, green, blue; alpha is skipped
constexpr GLsizei kTexCoordStride = 2 * sizeof(float);

// Points have no face to be lit by: they show their colour, lighting on or off, at `size`
// pixels; the size and the lighting are given back.
void drawPoints(const DrawBatch& batch, float size, GlCalls& gl) {
  gl.pushAttrib(GL_ENABLE_BIT | GL_POINT_BIT);
  gl.disable(GL_LIGHTING);
  gl.pointSize(size);
  gl.drawArrays(GL_POINTS, batch.first, batch.count);
  gl.popAttrib();
}

// One batch's draw call: its triangles, or its points.
void drawBatch(const SceneGeometry& scene, int32_t k, const SceneStyle& style, GlCalls& gl) {
  const DrawBatch& batch = scene.batches[k];
  if (isPointBatch(scene, k))
    drawPoints(batch, style.pointSize, gl);
  else
    gl.drawArrays(GL_TRIANGLES, batch.first, batch.count);
}

// The texture a batch is drawn with in `style`, and how it combines with the vertex colour.
struct BatchTexture {
  GLuint name;
  GLint envMode;
};

BatchTexture textureFor(const SceneStyle& style, const int32_t (&textures)[kTextureSlots],
                        int32_t slot) {
  switch (style.look) {
    case SceneLook::TexCoords: return {style.viewTextures.probe, GL_REPLACE};
    case SceneLook::Checker: return {style.viewTextures.checker, GL_MODULATE};
    default: return {static_cast<GLuint>(textureForSlot(textures, slot)), GL_MODULATE};
  }
}

// Each batch in its palette colour: the colour array and the textures stay off, and the
// colour feeds the material so the batch keeps its colour when lit.
void drawBatchColors(const SceneGeometry& scene, const SceneStyle& style, GlCalls& gl) {
  gl.pushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
  gl.colorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  gl.enable(GL_COLOR_MATERIAL);
  gl.disable(GL_TEXTURE_2D);
  for (int32_t k = 1; k <= scene.batchCount; ++k) {
    const Color4 color = batchColor(k);
    gl.color3f(color.r, color.g, color.b);
    gl.enableClientState(GL_VERTEX_ARRAY);
    gl.enableClientState(GL_NORMAL_ARRAY);
    gl.vertexPointer(3, GL_FLOAT, 0, scene.vertices.data());
    gl.normalPointer(GL_FLOAT, 0, scene.normals.data());
    drawBatch(scene, k, style, gl);
    gl.disableClientState(GL_VERTEX_ARRAY);
    gl.disableClientState(GL_NORMAL_ARRAY);
  }
  gl.popAttrib();
}

}  // namespace

void textureSize(int32_t name, int& width, int& height) {
  width = height = 0;
  if (name <= 0) return;
  GLint bound = 0;
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(name));
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
}

int32_t textureForSlot(const int32_t (&textures)[kTextureSlots], int32_t slot) {
  if (slot < 0 || slot >= kTextureSlots) return 0;
  return textures[slot];
}

void pointAtSceneArrays(const SceneGeometry& scene, GlCalls& gl) {
  gl.enableClientState(GL_VERTEX_ARRAY);
  gl.enableClientState(GL_NORMAL_ARRAY);
  gl.enableClientState(GL_COLOR_ARRAY);
  gl.enableClientState(GL_TEXTURE_COORD_ARRAY);
  gl.vertexPointer(3, GL_FLOAT, 0, scene.vertices.data());
  gl.normalPointer(GL_FLOAT, 0, scene.normals.data());
  gl.colorPointer(3, GL_FLOAT, kColorStride, scene.colors.data());
  gl.texCoordPointer(2, GL_FLOAT, kTexCoordStride, scene.texCoords.data());
}

void pointAtSceneArrays(const SceneGeometry& scene) {
  GlCalls gl;
  pointAtSceneArrays(scene, gl);
}

void drawScene(const SceneGeometry& scene, const int32_t (&textures)[kTextureSlots],
               const SceneStyle& style, GlCalls& gl) {
  gl.clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  gl.loadIdentity();
  if (scene.vertexCount <= 0) return;

  // The texture unit and the client arrays are borrowed for the frame and given back.
  gl.pushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  gl.pushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  if (style.look == SceneLook::Batches) {
    drawBatchColors(scene, style, gl);
  } else {
    // The sentinel at index 0 is never drawn. Each batch points GL at the whole arrays again
    // and clears them after its draw, as a lesson writes it out; only the texture bound and
    // the run of vertices differ from one batch to the next.
    for (int32_t k = 1; k <= scene.batchCount; ++k) {
      const BatchTexture texture = textureFor(style, textures, scene.batches[k].texture);
      gl.enable(GL_TEXTURE_2D);
      gl.bindTexture(GL_TEXTURE_2D, texture.name);
      gl.texEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, texture.envMode);
      pointAtSceneArrays(scene, gl);
      drawBatch(scene, k, style, gl);
      gl.disableClientState(GL_VERTEX_ARRAY);
      gl.disableClientState(GL_NORMAL_ARRAY);
      gl.disableClientState(GL_COLOR_ARRAY);
      gl.disableClientState(GL_TEXTURE_COORD_ARRAY);
      gl.disable(GL_TEXTURE_2D);
    }
  }
  gl.popClientAttrib();
  gl.popAttrib();
}

void drawScene(const SceneGeometry& scene, const int32_t (&textures)[kTextureSlots]) {
  GlCalls gl;
  drawScene(scene, textures, SceneStyle{}, gl);
}
