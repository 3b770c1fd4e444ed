#include "render/scene_renderer.h"

#include <GL/gl.h>

namespace {

constexpr GLsizei kColorStride = sizeof(Color4);  // red, green, blue; alpha is skipped
constexpr GLsizei kTexCoordStride = 2 * sizeof(float);

// Points have no face to be lit by: they show their colour, lighting on or off, at `size`
// pixels; the size and the lighting are given back.
void drawPoints(const DrawBatch& batch, float size) {
  const GLboolean lit = glIsEnabled(GL_LIGHTING);
  GLfloat oldSize = 1.0f;
  glGetFloatv(GL_POINT_SIZE, &oldSize);
  glDisable(GL_LIGHTING);
  glPointSize(size);
  glDrawArrays(GL_POINTS, batch.first, batch.count);
  glPointSize(oldSize);
  if (lit) glEnable(GL_LIGHTING);
}

}  // namespace

int32_t textureForSlot(const int32_t (&textures)[kTextureSlots], int32_t slot) {
  if (slot < 0 || slot >= kTextureSlots) return 0;
  return textures[slot];
}

void pointAtSceneArrays(const SceneGeometry& scene) {
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, scene.vertices.data());
  glNormalPointer(GL_FLOAT, 0, scene.normals.data());
  glColorPointer(3, GL_FLOAT, kColorStride, scene.colors.data());
  glTexCoordPointer(2, GL_FLOAT, kTexCoordStride, scene.texCoords.data());
}

void drawScene(const SceneGeometry& scene, const int32_t (&textures)[kTextureSlots],
               float pointSize) {
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glLoadIdentity();
  if (scene.vertexCount <= 0) return;

  // The texture unit and the client arrays are borrowed for the frame and given back.
  glPushAttrib(GL_ENABLE_BIT | GL_TEXTURE_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  // Every batch draws from the same arrays: GL is pointed at them once a frame, and the batches
  // differ only in the texture bound and the run of vertices drawn.
  pointAtSceneArrays(scene);
  glEnable(GL_TEXTURE_2D);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);

  // The sentinel at index 0 is never drawn.
  for (int32_t k = 1; k <= scene.batchCount; ++k) {
    const DrawBatch& batch = scene.batches[k];
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(textureForSlot(textures, batch.texture)));
    if (isPointBatch(scene, k))
      drawPoints(batch, pointSize);
    else
      glDrawArrays(GL_TRIANGLES, batch.first, batch.count);
  }

  glPopClientAttrib();
  glPopAttrib();
}
