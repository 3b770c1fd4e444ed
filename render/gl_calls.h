// The GL calls a frame makes, recorded as they are made so a lesson can list them.
// The renderer issues its calls through GlCalls; when a list is attached each call is also
// written down, name and arguments, in the order GL received it.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

struct GlCall {
  std::string name;  // "glDrawArrays"
  std::string args;  // "GL_TRIANGLES, 0, 1236"
};

// GL's calls as the renderer makes them; `record`, when set, receives a copy of each.
struct GlCalls {
  std::vector<GlCall>* record = nullptr;

  void clear(GLbitfield mask);
  void loadIdentity();
  void matrixMode(GLenum mode);
  void enable(GLenum cap);
  void disable(GLenum cap);
  void bindTexture(GLenum target, GLuint texture);
  void texEnvi(GLenum target, GLenum name, GLint value);
  void enableClientState(GLenum array);
  void disableClientState(GLenum array);
  void vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void normalPointer(GLenum type, GLsizei stride, const void* pointer);
  void colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer);
  void drawArrays(GLenum mode, GLint first, GLsizei count);
  void color3f(GLfloat red, GLfloat green, GLfloat blue);
  void colorMaterial(GLenum face, GLenum mode);
  void lineWidth(GLfloat width);
  void pointSize(GLfloat size);
  void pushAttrib(GLbitfield mask);
  void popAttrib();
  void pushClientAttrib(GLbitfield mask);
  void popClientAttrib();
  void pushMatrix();
  void popMatrix();
  void polygonMode(GLenum face, GLenum mode);
  void lightfv(GLenum light, GLenum name, const GLfloat* values, int count);
  void perspective(GLdouble fovY, GLdouble aspect, GLdouble zNear, GLdouble zFar);  // GLU's
  void lookAt(const GLdouble (&eye)[3], const GLdouble (&centre)[3], const GLdouble (&up)[3]);

 private:
  void note(const char* name, std::string args);
};

// The name a lesson writes for a GL enumerant ("GL_TEXTURE_2D"); the number for one it does
// not know.
std::string glEnumName(GLenum value);

// The listing of a frame's calls, one call a line, where a run of batches drawn with the same
// calls is written once in full and then one line a batch with only the calls that differ.
// Identical calls in a row are written once with their count.
std::vector<std::string> foldCalls(const std::vector<GlCall>& calls);

// The first lines of `listing` that fit in `rows` lines; when some are left out the last line
// says how many.
std::vector<std::string> listingThatFits(const std::vector<std::string>& listing, int rows);
