// The view set on a resize, and the two menu clicks, against a real GL context.
#include "app/view.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "app/frmMain.h"
#include "tests/gl/offscreen_context.h"

namespace {

// gluPerspective(fovy, aspect, near, far) written out, column-major as GL keeps it.
void perspective(double fovyDegrees, double aspect, double zNear, double zFar, double m[16]) {
  const double f = 1.0 / std::tan(fovyDegrees * M_PI / 360.0);
  for (int i = 0; i < 16; ++i) m[i] = 0.0;
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  m[11] = -1.0;
  m[14] = 2.0 * zFar * zNear / (zNear - zFar);
}

// GL keeps its matrices in single precision: a few float steps of slack.
void expectMatrixNear(const GLdouble actual[16], const double expected[16], const char* what) {
  for (int i = 0; i < 16; ++i)
    EXPECT_NEAR(actual[i], expected[i], 1e-6 * (1.0 + std::fabs(expected[i])))
        << what << " element " << i;
}

GLenum polygonMode() {
  GLint modes[2] = {};
  glGetIntegerv(GL_POLYGON_MODE, modes);
  EXPECT_EQ(modes[0], modes[1]) << "front and back modes differ";
  return static_cast<GLenum>(modes[0]);
}

}  // namespace

TEST(ApplyClientView, SetsViewportPerspectiveAndAFreshModelView) {
  OffscreenContext ctx(64, 64);
  ASSERT_CONTEXT(ctx);
  // Leave other state behind, so the test sees what the call itself loads.
  glMatrixMode(GL_MODELVIEW);
  glTranslated(1.0, 2.0, 3.0);
  glMatrixMode(GL_PROJECTION);
  glScaled(2.0, 2.0, 2.0);

  for (const auto& [width, height] : {std::pair{800, 600}, {312, 213}, {200, 400}}) {
    const auto view = clientView(width, height, false);
    ASSERT_TRUE(view);
    applyClientView(*view);

    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[0], 0);
    EXPECT_EQ(viewport[1], 0);
    EXPECT_EQ(viewport[2], width);
    EXPECT_EQ(viewport[3], height);

    GLdouble projection[16], modelView[16];
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    double expected[16];
    perspective(60.0, double(width) / height, 0.1, 10000.0, expected);
    expectMatrixNear(projection, expected, "projection");
    const double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    expectMatrixNear(modelView, identity, "model-view");

    GLint mode = 0;
    glGetIntegerv(GL_MATRIX_MODE, &mode);
    EXPECT_EQ(mode, GL_MODELVIEW);
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(MenuClicks, EachClickTogglesItsCheckMarkAndItsGlStateOnly) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  frmMain form;
  EXPECT_STREQ(platform::caption(form.mnuLighting), "&Lighting");
  EXPECT_STREQ(platform::caption(form.mnuWireframe), "Wireframe");
  ASSERT_FALSE(platform::isChecked(form.mnuLighting));
  ASSERT_FALSE(platform::isChecked(form.mnuWireframe));
  ASSERT_FALSE(glIsEnabled(GL_LIGHTING));
  ASSERT_EQ(polygonMode(), GLenum(GL_FILL));

  // Lighting: on, then off again; wireframe untouched throughout.
  for (const bool on : {true, false}) {
    form.mnuLightingClick();
    EXPECT_EQ(platform::isChecked(form.mnuLighting), on);
    EXPECT_EQ(glIsEnabled(GL_LIGHTING), on ? GL_TRUE : GL_FALSE);
    EXPECT_FALSE(platform::isChecked(form.mnuWireframe));
    EXPECT_EQ(polygonMode(), GLenum(GL_FILL));
  }

  // Wireframe: lines, then fill again; lighting left on to show it is not touched.
  form.mnuLightingClick();
  for (const bool on : {true, false}) {
    form.mnuWireframeClick();
    EXPECT_EQ(platform::isChecked(form.mnuWireframe), on);
    EXPECT_EQ(polygonMode(), on ? GLenum(GL_LINE) : GLenum(GL_FILL));
    EXPECT_TRUE(platform::isChecked(form.mnuLighting));
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
  }
  EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST(MenuClicks, AChosenItemWritesTheViewStateAndItsMarkMirrorsIt) {
  OffscreenContext ctx(16, 16);
  ASSERT_CONTEXT(ctx);
  frmMain form;
  // What the pop-up does with the item picked: its click, with the window object as its user.
  platform::chooseMenuItem(form.mnuWireframe);
  EXPECT_TRUE(form.view.wireframe);
  EXPECT_FALSE(form.view.lighting);
  platform::chooseMenuItem(form.mnuLighting);
  EXPECT_TRUE(form.view.lighting);
  EXPECT_TRUE(form.view.wireframe);
  EXPECT_TRUE(platform::isChecked(form.mnuLighting));
  EXPECT_TRUE(platform::isChecked(form.mnuWireframe));

  // A view written elsewhere (the command line) shows in the marks once applied.
  form.view = ViewState{};
  form.applyView();
  EXPECT_FALSE(platform::isChecked(form.mnuLighting));
  EXPECT_FALSE(platform::isChecked(form.mnuWireframe));
  EXPECT_EQ(polygonMode(), GLenum(GL_FILL));
}
