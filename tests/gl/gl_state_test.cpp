// Every render step but the frame's own state setters leaves GL as it found it: the whole
// fixed-function state is read before and after the read-out, the help panel and a texture
// upload, from the frame's state and from one where nearly everything is set otherwise.
#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/bitmap_font.h"
#include "render/draw_modes.h"
#include "render/help.h"
#include "render/overlay.h"
#include "render/progress.h"
#include "render/render.h"
#include "render/scene_renderer.h"
#include "render/textures.h"
#include "tests/gl/offscreen_context.h"

namespace {

// One named piece of state and its values.
struct StateValue {
  // The GL constant's spelling, with a "GL_LIGHT0 " or "GL_FRONT " style prefix where one query is
  // repeated per light or face. The scene case also looks its exemption up by this text.
  std::string name;
  std::vector<double> values;
};
using GlState = std::vector<StateValue>;

// Stringizing takes the argument before macro expansion, so NAMED(GL_FOG) pairs the numeric
// constant with the text "GL_FOG", not with its digits.
#define NAMED(e) \
  { e, #e }
struct Named {
  GLenum e;
  const char* name;
};

// Capabilities and client arrays, as glIsEnabled reports them.
const Named kEnables[] = {
    NAMED(GL_ALPHA_TEST),
    NAMED(GL_BLEND),
    NAMED(GL_COLOR_LOGIC_OP),
    NAMED(GL_COLOR_MATERIAL),
    NAMED(GL_CULL_FACE),
    NAMED(GL_DEPTH_TEST),
    NAMED(GL_DITHER),
    NAMED(GL_FOG),
    NAMED(GL_LIGHT0),
    NAMED(GL_LIGHT1),
    NAMED(GL_LIGHTING),
    NAMED(GL_LINE_SMOOTH),
    NAMED(GL_LINE_STIPPLE),
    NAMED(GL_NORMALIZE),
    NAMED(GL_POINT_SMOOTH),
    NAMED(GL_POLYGON_OFFSET_FILL),
    NAMED(GL_POLYGON_SMOOTH),
    NAMED(GL_POLYGON_STIPPLE),
    NAMED(GL_RESCALE_NORMAL),
    NAMED(GL_SCISSOR_TEST),
    NAMED(GL_STENCIL_TEST),
    NAMED(GL_TEXTURE_1D),
    NAMED(GL_TEXTURE_2D),
    NAMED(GL_TEXTURE_GEN_S),
    NAMED(GL_TEXTURE_GEN_T),
    NAMED(GL_CLIP_PLANE0),
    NAMED(GL_MAP1_VERTEX_3),
    NAMED(GL_VERTEX_ARRAY),
    NAMED(GL_NORMAL_ARRAY),
    NAMED(GL_COLOR_ARRAY),
    NAMED(GL_TEXTURE_COORD_ARRAY),
    NAMED(GL_INDEX_ARRAY),
    NAMED(GL_EDGE_FLAG_ARRAY),
};

// Values glGetDoublev gives, with how many each has.
struct NamedValues {
  GLenum e;
  const char* name;
  // How many leading values are kept, at most the 16 that readState has room for. Too small a
  // count leaves the rest of that state uncompared.
  int count;
};
#define VALUES(e, n) \
  { e, #e, n }
// A new entry needs the count that GL defines for it. Texture and texture coordinate entries
// describe the active unit, or the client-active one for arrays, not every unit.
const NamedValues kValues[] = {
    // current values and the raster position
    VALUES(GL_CURRENT_COLOR, 4),
    VALUES(GL_CURRENT_NORMAL, 3),
    VALUES(GL_CURRENT_TEXTURE_COORDS, 4),
    VALUES(GL_CURRENT_RASTER_POSITION_VALID, 1),
    VALUES(GL_CURRENT_RASTER_POSITION, 4),
    VALUES(GL_CURRENT_RASTER_COLOR, 4),
    VALUES(GL_CURRENT_RASTER_DISTANCE, 1),
    VALUES(GL_CURRENT_RASTER_TEXTURE_COORDS, 4),
    VALUES(GL_EDGE_FLAG, 1),
    // matrices and the viewport
    VALUES(GL_MATRIX_MODE, 1),
    VALUES(GL_MODELVIEW_MATRIX, 16),
    VALUES(GL_PROJECTION_MATRIX, 16),
    VALUES(GL_TEXTURE_MATRIX, 16),
    VALUES(GL_MODELVIEW_STACK_DEPTH, 1),
    VALUES(GL_PROJECTION_STACK_DEPTH, 1),
    VALUES(GL_TEXTURE_STACK_DEPTH, 1),
    VALUES(GL_ATTRIB_STACK_DEPTH, 1),
    VALUES(GL_CLIENT_ATTRIB_STACK_DEPTH, 1),
    VALUES(GL_VIEWPORT, 4),
    VALUES(GL_DEPTH_RANGE, 2),
    VALUES(GL_SCISSOR_BOX, 4),
    // pixel store and transfer
    VALUES(GL_UNPACK_ALIGNMENT, 1),
    VALUES(GL_UNPACK_ROW_LENGTH, 1),
    VALUES(GL_UNPACK_SKIP_ROWS, 1),
    VALUES(GL_UNPACK_SKIP_PIXELS, 1),
    VALUES(GL_UNPACK_SWAP_BYTES, 1),
    VALUES(GL_UNPACK_LSB_FIRST, 1),
    VALUES(GL_PACK_ALIGNMENT, 1),
    VALUES(GL_PACK_ROW_LENGTH, 1),
    VALUES(GL_PACK_SKIP_ROWS, 1),
    VALUES(GL_PACK_SKIP_PIXELS, 1),
    VALUES(GL_PACK_SWAP_BYTES, 1),
    VALUES(GL_PACK_LSB_FIRST, 1),
    VALUES(GL_RED_SCALE, 1),
    VALUES(GL_GREEN_SCALE, 1),
    VALUES(GL_BLUE_SCALE, 1),
    VALUES(GL_ALPHA_SCALE, 1),
    VALUES(GL_RED_BIAS, 1),
    VALUES(GL_GREEN_BIAS, 1),
    VALUES(GL_BLUE_BIAS, 1),
    VALUES(GL_DEPTH_SCALE, 1),
    VALUES(GL_MAP_COLOR, 1),
    VALUES(GL_ZOOM_X, 1),
    VALUES(GL_ZOOM_Y, 1),
    VALUES(GL_READ_BUFFER, 1),
    // textures
    VALUES(GL_TEXTURE_BINDING_1D, 1),
    VALUES(GL_TEXTURE_BINDING_2D, 1),
    VALUES(GL_ACTIVE_TEXTURE, 1),
    VALUES(GL_CLIENT_ACTIVE_TEXTURE, 1),
    // client arrays
    VALUES(GL_VERTEX_ARRAY_SIZE, 1),
    VALUES(GL_VERTEX_ARRAY_TYPE, 1),
    VALUES(GL_VERTEX_ARRAY_STRIDE, 1),
    VALUES(GL_COLOR_ARRAY_SIZE, 1),
    VALUES(GL_COLOR_ARRAY_STRIDE, 1),
    VALUES(GL_TEXTURE_COORD_ARRAY_SIZE, 1),
    VALUES(GL_TEXTURE_COORD_ARRAY_STRIDE, 1),
    VALUES(GL_NORMAL_ARRAY_STRIDE, 1),
    // blending, depth, stencil, colour and buffers
    VALUES(GL_BLEND_SRC, 1),
    VALUES(GL_BLEND_DST, 1),
    VALUES(GL_ALPHA_TEST_FUNC, 1),
    VALUES(GL_ALPHA_TEST_REF, 1),
    VALUES(GL_LOGIC_OP_MODE, 1),
    VALUES(GL_DEPTH_FUNC, 1),
    VALUES(GL_DEPTH_WRITEMASK, 1),
    VALUES(GL_DEPTH_CLEAR_VALUE, 1),
    VALUES(GL_STENCIL_FUNC, 1),
    VALUES(GL_STENCIL_REF, 1),
    VALUES(GL_STENCIL_WRITEMASK, 1),
    VALUES(GL_STENCIL_FAIL, 1),
    VALUES(GL_COLOR_WRITEMASK, 4),
    VALUES(GL_COLOR_CLEAR_VALUE, 4),
    VALUES(GL_DRAW_BUFFER, 1),
    // rasterisation
    VALUES(GL_POLYGON_MODE, 2),
    VALUES(GL_CULL_FACE_MODE, 1),
    VALUES(GL_FRONT_FACE, 1),
    VALUES(GL_SHADE_MODEL, 1),
    VALUES(GL_LINE_WIDTH, 1),
    VALUES(GL_POINT_SIZE, 1),
    VALUES(GL_POLYGON_OFFSET_FACTOR, 1),
    VALUES(GL_POLYGON_OFFSET_UNITS, 1),
    VALUES(GL_LINE_STIPPLE_PATTERN, 1),
    VALUES(GL_LIST_BASE, 1),
    VALUES(GL_RENDER_MODE, 1),
    // fog and lighting
    VALUES(GL_FOG_MODE, 1),
    VALUES(GL_FOG_COLOR, 4),
    VALUES(GL_FOG_DENSITY, 1),
    VALUES(GL_LIGHT_MODEL_AMBIENT, 4),
    VALUES(GL_LIGHT_MODEL_TWO_SIDE, 1),
    VALUES(GL_LIGHT_MODEL_LOCAL_VIEWER, 1),
    VALUES(GL_COLOR_MATERIAL_FACE, 1),
    VALUES(GL_COLOR_MATERIAL_PARAMETER, 1),
};

void add(GlState& state, const std::string& name, std::vector<double> values) {
  state.push_back({name, std::move(values)});
}

// Flattens GL's state into a list whose entries have the same order and number on each call, which
// is what lets differences() pair two readings by index. It issues queries only, so taking a
// reading does not disturb what is measured.
GlState readState() {
  GlState state;
  for (const Named& n : kEnables) add(state, n.name, {double(glIsEnabled(n.e))});
  for (const NamedValues& v : kValues) {
    // Sixteen doubles hold the largest answer, a matrix. A query that writes nothing leaves the
    // filler in both readings, so it shows up as a GL error and not as a difference.
    std::vector<double> values(16, -12345.0);
    glGetDoublev(v.e, values.data());
    values.resize(v.count);
    add(state, v.name, values);
  }
  for (const GLenum light : {GL_LIGHT0, GL_LIGHT1})
    for (const Named& p :
         {Named NAMED(GL_POSITION), Named NAMED(GL_AMBIENT), Named NAMED(GL_DIFFUSE),
          Named NAMED(GL_SPECULAR), Named NAMED(GL_SPOT_DIRECTION)}) {
      // GL_SPOT_DIRECTION fills three of the four floats; the zero start keeps the fourth equal in
      // both readings.
      GLfloat v[4] = {};
      glGetLightfv(light, p.e, v);
      add(state, std::string(light == GL_LIGHT0 ? "GL_LIGHT0 " : "GL_LIGHT1 ") + p.name,
          {v[0], v[1], v[2], v[3]});
    }
  // Each face is queried by itself because GL keeps two materials. While GL_COLOR_MATERIAL is on,
  // as in oddState, setting the current colour also rewrites the material it tracks.
  for (const GLenum face : {GL_FRONT, GL_BACK})
    for (const Named& p : {Named NAMED(GL_AMBIENT), Named NAMED(GL_DIFFUSE),
                           Named NAMED(GL_SPECULAR), Named NAMED(GL_EMISSION)}) {
      GLfloat v[4] = {};
      glGetMaterialfv(face, p.e, v);
      add(state, std::string(face == GL_FRONT ? "GL_FRONT " : "GL_BACK ") + p.name,
          {v[0], v[1], v[2], v[3]});
    }
  GLint envMode = 0;
  glGetTexEnviv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, &envMode);
  add(state, "GL_TEXTURE_ENV_MODE", {double(envMode)});
  for (const Named& p :
       {Named NAMED(GL_VERTEX_ARRAY_POINTER), Named NAMED(GL_NORMAL_ARRAY_POINTER),
        Named NAMED(GL_COLOR_ARRAY_POINTER), Named NAMED(GL_TEXTURE_COORD_ARRAY_POINTER)}) {
    GLvoid* pointer = nullptr;
    glGetPointerv(p.e, &pointer);
    // Just the address is compared, never the data behind it. A double holds integers exactly up
    // to 2^53, which is enough for ordinary user-space addresses.
    add(state, p.name, {double(reinterpret_cast<uintptr_t>(pointer))});
  }
  return state;
}

// The differences between two readings, one line each.
std::string differences(const GlState& before, const GlState& after) {
  std::string out;
  for (size_t i = 0; i < before.size(); ++i) {
    // The comparison is exact, with no tolerance: state that was saved and restored comes back as
    // the same numbers, while state that was recomputed may not. Both lists must come from
    // readState, as the index is not checked against the second one.
    if (before[i].values == after[i].values) continue;
    out += before[i].name + ":";
    for (double v : before[i].values) out += " " + std::to_string(v);
    out += " ->";
    for (double v : after[i].values) out += " " + std::to_string(v);
    out += "\n";
  }
  return out;
}

// The state a frame draws its read-out in: the fixed state, lighting and wireframe on, the
// camera's view on the projection matrix, a texture bound.
void frameState(GLuint texture) {
  // The fixed state goes first, so that the viewport, camera, draw modes and binding set below are
  // what remains in force.
  setFixedState();
  applyViewport(64, 48, windowPerspective(64.0 / 48.0));
  CameraState camera{};
  camera.position = {-128, 40, 0};
  loadCameraView(cameraView(camera, 64.0 / 48.0));
  applyDrawModes(true, true);
  glBindTexture(GL_TEXTURE_2D, texture);
}

// Nearly everything a step might touch set away from both GL's defaults and the frame's.
void oddState(GLuint texture) {
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_SRC_COLOR);
  glDisable(GL_DEPTH_TEST);
  glDepthFunc(GL_GREATER);
  glDepthMask(GL_FALSE);
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, texture);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_DECAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  glFrontFace(GL_CW);
  // The two faces get different modes, so a step that puts back one mode for GL_FRONT_AND_BACK is
  // caught.
  glPolygonMode(GL_FRONT, GL_POINT);
  glPolygonMode(GL_BACK, GL_LINE);
  glEnable(GL_LIGHTING);
  glEnable(GL_LIGHT1);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GEQUAL, 0.25f);
  glEnable(GL_FOG);
  glEnable(GL_SCISSOR_TEST);
  glScissor(1, 2, 30, 20);
  glViewport(2, 3, 40, 30);
  glColor4f(0.2f, 0.3f, 0.4f, 0.5f);
  glNormal3f(0.0f, 0.0f, -1.0f);
  glTexCoord4f(0.1f, 0.2f, 0.3f, 0.4f);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  // glOrtho multiplies the current matrix, hence the glLoadIdentity before it. The uneven bounds
  // give a matrix with offsets as well as scales, unlike a plain symmetric view.
  glOrtho(-2, 3, -4, 5, -6, 7);
  glMatrixMode(GL_TEXTURE);
  glScalef(2.0f, 3.0f, 4.0f);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glTranslatef(0.25f, -0.5f, 0.0f);
  // The raster position is transformed when it is set, so it has to follow the matrices, viewport,
  // colour and texture coordinates above. Here x is 0.1 + 0.25 = 0.35, which lies 0.47 of the way
  // from -2 to 3 and lands at window x 2 + 0.47 * 40 = 20.8. It must stay inside the clip volume,
  // or GL marks it invalid and the saved position means nothing.
  glRasterPos3f(0.1f, 0.2f, 0.3f);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
  // With these two settings a three-byte-per-pixel upload steps 7 * 3 = 21 bytes, padded to 24,
  // per row. An upload of smallImage(3) that relied on them would start its third row at byte 48,
  // past the image's 45 bytes.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 7);
  glPixelStorei(GL_PACK_ALIGNMENT, 2);
  // Pixel transfer scales and biases change the colours of later texture uploads, so an upload has
  // reason to reset them and must then put these values back.
  glPixelTransferf(GL_RED_SCALE, 0.5f);
  glPixelTransferf(GL_GREEN_SCALE, 0.75f);
  glPixelTransferf(GL_BLUE_SCALE, 2.0f);
  glPixelTransferf(GL_RED_BIAS, 0.125f);
  glLineWidth(3.0f);
  glPointSize(2.0f);
  glShadeModel(GL_FLAT);
  glClearColor(0.9f, 0.8f, 0.7f, 0.6f);
  glColorMask(GL_TRUE, GL_FALSE, GL_TRUE, GL_TRUE);
  // GL keeps only the pointers, so the array is static to outlive this function while the client
  // arrays stay enabled. Its 12 floats make six tightly packed positions or three colours.
  static const GLfloat vertices[12] = {};
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(2, GL_FLOAT, 8, vertices);
  glColorPointer(4, GL_FLOAT, 16, vertices);
}

TextureImage smallImage(int bytesPerPixel) {
  TextureImage image;
  image.width = 5;  // rows of 15 bytes: an unpack alignment left as it was would skew them
  image.height = 3;
  image.bytesPerPixel = bytesPerPixel;
  image.pixelFormat = bytesPerPixel == 3 ? kFormatBgr : kFormatBgra;
  image.internalFormat = bytesPerPixel == 3 ? kFormatCompressedRgb : kFormatCompressedRgba;
  image.pixels = ZeroedArray<uint8_t>::allocate(5 * 3 * bytesPerPixel);
  // The bytes wrap modulo 256, so index 7 gives 259 - 256 = 3. As 37 is odd, no value repeats
  // within an image this small.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = uint8_t(i * 37);
  return image;
}

// Six vertices in two batches, the second of slot 1 and its last three vertices points.
SceneGeometry smallScene() {
  SceneGeometry scene = allocateScene(9);
  for (int32_t i = 0; i < 9; ++i) {
    scene.vertices[i] = {0.1f * i, 0.05f * (i % 3), -0.5f};
    scene.normals[i] = {0.0f, 0.0f, 1.0f};
    // Vertices 0 to 2 use slot 0 and 3 to 8 use slot 1, so drawing has to switch textures once.
    scene.textureIds[i] = i < 3 ? 0 : 1;
  }
  scene.pointCount = 3;
  buildBatches(scene);
  return scene;
}

// Runs each of the five steps from both starting states, ten cases in all, and compares a reading
// taken just before the step with one taken just after.
TEST(GlState, EveryStepLeavesTheWholeFixedFunctionStateAsItFoundIt) {
  // Must match stepNames in order and length, because the loop bound comes from the names. The
  // scene has to stay last: the exemption below picks it by index.
  const std::function<void()> steps[] = {
      [] { drawFps(59.94, '.'); },
      [] { drawHelp(); },
      [] { drawProgress("house.glb", 40); },
      [] {
        const TextureImage image = smallImage(3);
        // A non-zero name shows that the upload really ran; a step that gave up early would leave
        // the state untouched and pass for nothing.
        EXPECT_NE(uploadTexture(image, [](const std::string&) {}), 0);
      },
      [] {
        const SceneGeometry scene = smallScene();
        int32_t textures[kTextureSlots] = {};
        // Slot 1 reuses the texture the starting state bound, while slot 0 stays at zero, so the
        // scene draws with and without a texture name.
        textures[1] = static_cast<int32_t>(currentInteger(GL_TEXTURE_BINDING_2D));
        SceneStyle style;
        style.pointSize = 3.0f;
        GlCalls gl;
        drawScene(scene, textures, style, gl);
        // The scene starts from the identity by design, and only the model-view matrix is its.
        GlMatrix identity = {};
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
        for (int i = 0; i < 4; ++i) identity[i * 5] = 1.0f;
        EXPECT_EQ(currentMatrix(GL_MODELVIEW_MATRIX), identity);
      },
  };
  const char* stepNames[] = {"the read-out", "the help panel", "the progress panel",
                             "a texture upload", "the scene"};
  constexpr int kSteps = static_cast<int>(std::size(stepNames));
  const std::function<void(GLuint)> states[] = {frameState, oddState};
  const char* stateNames[] = {"the frame's state", "an odd state"};
  for (int s = 0; s < 2; ++s)
    for (int k = 0; k < kSteps; ++k) {
      // Each case starts from a fresh context, so no case inherits what another left.
      OffscreenContext fresh(64, 48);
      ASSERT_CONTEXT(fresh);
      std::string failure;
      // The second initialiser runs only if the first returns false. A failure here ends the whole
      // test, not just this case.
      ASSERT_TRUE(platform::initBitmapFontWithoutDisplay(failure) ||
                  platform::initBitmapFont(failure))
          << failure;
      GLuint name = 0;
      glGenTextures(1, &name);
      // glGenTextures only reserves a name; the first bind makes the texture object. It gets no
      // image, since the binding is what the readings compare.
      glBindTexture(GL_TEXTURE_2D, name);
      states[s](name);
      // Reading the error flag here also clears it, so an error found after the step cannot come
      // from the setup.
      ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << stateNames[s];
      const GlState before = readState();
      steps[k]();
      GlState after = readState();
      // The scene loads the identity for its own drawing; the model-view matrix is its to set.
      if (k == kSteps - 1) {
        // Copying the earlier entry over the later one hides this matrix alone. The stack depth
        // and matrix mode are still compared, and the step itself checks for the identity.
        for (size_t i = 0; i < after.size(); ++i)
          if (after[i].name == "GL_MODELVIEW_MATRIX") after[i] = before[i];
      }
      EXPECT_EQ(differences(before, after), "") << stepNames[k] << " from " << stateNames[s];
      // The first reading comes after the previous error check, so a query that GL rejects is
      // reported here too.
      EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << stepNames[k] << " from " << stateNames[s];
    }
}

}  // namespace
