/*
 * Forwards GL and GLU calls to the driver and, while `record` is set, appends each call's name and
 * arguments to that list as text. A wrapper makes the real call first, then formats its arguments
 * and hands them to note. foldCalls later turns such a list into lines, folding identical
 * neighbours and repeated batches, and listingThatFits cuts the lines to a number of rows. Folding
 * compares only the recorded text, so the way the helpers format an argument decides which calls
 * count as equal.
 */
#include "render/gl_calls.h"

#include <GL/glu.h>

#include <algorithm>
#include <cstdio>

namespace {

// %g keeps six significant digits, so the float nearest 0.1 reads "0.1" and not the longer value
// it has as a double. Numbers that differ only beyond those digits become the same text, and
// foldCalls then treats them as equal.
std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string join(std::initializer_list<std::string> parts) {
  std::string out;
  for (const std::string& part : parts) {
    if (!out.empty()) out += ", ";
    out += part;
  }
  return out;
}

std::string bits(GLbitfield mask) {
  struct Bit {
    GLbitfield bit;
    const char* name;
  };
  static constexpr Bit kBits[] = {
      {GL_COLOR_BUFFER_BIT, "GL_COLOR_BUFFER_BIT"}, {GL_DEPTH_BUFFER_BIT, "GL_DEPTH_BUFFER_BIT"},
      {GL_ENABLE_BIT, "GL_ENABLE_BIT"},             {GL_CURRENT_BIT, "GL_CURRENT_BIT"},
      {GL_LIGHTING_BIT, "GL_LIGHTING_BIT"},         {GL_TEXTURE_BIT, "GL_TEXTURE_BIT"},
      {GL_LINE_BIT, "GL_LINE_BIT"},                 {GL_POINT_BIT, "GL_POINT_BIT"},
      {GL_POLYGON_BIT, "GL_POLYGON_BIT"}};
  std::string out;
  for (const Bit& b : kBits) {
    if (!(mask & b.bit)) continue;
    if (!out.empty()) out += " | ";
    out += b.name;
    // Each named bit is cleared once written, so whatever remains after the loop has no name in
    // the table. It is added as one decimal number: GL_COLOR_BUFFER_BIT with 0x200 gives
    // "GL_COLOR_BUFFER_BIT | 512". An empty mask gives "0", so the argument is never blank.
    mask &= ~b.bit;
  }
  if (mask || out.empty()) {
    if (!out.empty()) out += " | ";
    out += std::to_string(mask);
  }
  return out;
}

// Written for every pointer argument in place of the address. Calls that differ only in address
// therefore have equal text, and foldCalls does not report the pointer as a change between
// batches.
const char* kPointer = "...";

std::string e(GLenum value) {
  return glEnumName(value);
}

}  // namespace

// A value without a case comes back as its decimal number. GL reuses small numbers for different
// constants, and two cases of equal value do not compile, so a new name can be added only if its
// number is not taken.
std::string glEnumName(GLenum value) {
  switch (value) {
    case GL_TEXTURE_2D: return "GL_TEXTURE_2D";
    case GL_TRIANGLES: return "GL_TRIANGLES";
    case GL_POINTS: return "GL_POINTS";
    case GL_LINES: return "GL_LINES";
    case GL_FLOAT: return "GL_FLOAT";
    case GL_VERTEX_ARRAY: return "GL_VERTEX_ARRAY";
    case GL_NORMAL_ARRAY: return "GL_NORMAL_ARRAY";
    case GL_COLOR_ARRAY: return "GL_COLOR_ARRAY";
    case GL_TEXTURE_COORD_ARRAY: return "GL_TEXTURE_COORD_ARRAY";
    case GL_TEXTURE_ENV: return "GL_TEXTURE_ENV";
    case GL_TEXTURE_ENV_MODE: return "GL_TEXTURE_ENV_MODE";
    case GL_MODULATE: return "GL_MODULATE";
    case GL_REPLACE: return "GL_REPLACE";
    case GL_PROJECTION: return "GL_PROJECTION";
    case GL_MODELVIEW: return "GL_MODELVIEW";
    case GL_LIGHTING: return "GL_LIGHTING";
    case GL_DEPTH_TEST: return "GL_DEPTH_TEST";
    case GL_CULL_FACE: return "GL_CULL_FACE";
    case GL_COLOR_MATERIAL: return "GL_COLOR_MATERIAL";
    case GL_FRONT_AND_BACK: return "GL_FRONT_AND_BACK";
    case GL_AMBIENT_AND_DIFFUSE: return "GL_AMBIENT_AND_DIFFUSE";
    case GL_LINE: return "GL_LINE";
    case GL_FILL: return "GL_FILL";
    case GL_LIGHT0: return "GL_LIGHT0";
    case GL_POSITION: return "GL_POSITION";
    default: return std::to_string(value);
  }
}

// Without a list nothing is kept, but the callers have already built the argument text by then, so
// that cost is paid either way.
void GlCalls::note(const char* name, std::string args) {
  if (record) record->push_back({name, std::move(args)});
}

void GlCalls::clear(GLbitfield mask) {
  glClear(mask);
  note("glClear", bits(mask));
}
void GlCalls::loadIdentity() {
  glLoadIdentity();
  note("glLoadIdentity", "");
}
void GlCalls::matrixMode(GLenum mode) {
  glMatrixMode(mode);
  note("glMatrixMode", e(mode));
}
void GlCalls::enable(GLenum cap) {
  glEnable(cap);
  note("glEnable", e(cap));
}
void GlCalls::disable(GLenum cap) {
  glDisable(cap);
  note("glDisable", e(cap));
}
void GlCalls::bindTexture(GLenum target, GLuint texture) {
  glBindTexture(target, texture);
  note("glBindTexture", join({e(target), std::to_string(texture)}));
}
void GlCalls::texEnvi(GLenum target, GLenum name, GLint value) {
  glTexEnvi(target, name, value);
  // This parameter arrives as a GLint but holds an enum for GL_TEXTURE_ENV_MODE, so it is looked
  // up by name: GL_MODULATE, not its number.
  note("glTexEnvi", join({e(target), e(name), e(static_cast<GLenum>(value))}));
}
void GlCalls::enableClientState(GLenum array) {
  glEnableClientState(array);
  note("glEnableClientState", e(array));
}
void GlCalls::disableClientState(GLenum array) {
  glDisableClientState(array);
  note("glDisableClientState", e(array));
}
void GlCalls::vertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  glVertexPointer(size, type, stride, pointer);
  note("glVertexPointer", join({std::to_string(size), e(type), std::to_string(stride), kPointer}));
}
void GlCalls::normalPointer(GLenum type, GLsizei stride, const void* pointer) {
  glNormalPointer(type, stride, pointer);
  note("glNormalPointer", join({e(type), std::to_string(stride), kPointer}));
}
void GlCalls::colorPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  glColorPointer(size, type, stride, pointer);
  note("glColorPointer", join({std::to_string(size), e(type), std::to_string(stride), kPointer}));
}
void GlCalls::texCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  glTexCoordPointer(size, type, stride, pointer);
  note("glTexCoordPointer", join({std::to_string(size), e(type), std::to_string(stride), kPointer}));
}
void GlCalls::drawArrays(GLenum mode, GLint first, GLsizei count) {
  glDrawArrays(mode, first, count);
  note("glDrawArrays", join({e(mode), std::to_string(first), std::to_string(count)}));
}
void GlCalls::color3f(GLfloat red, GLfloat green, GLfloat blue) {
  glColor3f(red, green, blue);
  note("glColor3f", join({number(red), number(green), number(blue)}));
}
void GlCalls::colorMaterial(GLenum face, GLenum mode) {
  glColorMaterial(face, mode);
  note("glColorMaterial", join({e(face), e(mode)}));
}
void GlCalls::lineWidth(GLfloat width) {
  glLineWidth(width);
  note("glLineWidth", number(width));
}
void GlCalls::pointSize(GLfloat size) {
  glPointSize(size);
  note("glPointSize", number(size));
}
void GlCalls::pushAttrib(GLbitfield mask) {
  glPushAttrib(mask);
  note("glPushAttrib", bits(mask));
}
void GlCalls::popAttrib() {
  glPopAttrib();
  note("glPopAttrib", "");
}
void GlCalls::pushClientAttrib(GLbitfield mask) {
  glPushClientAttrib(mask);
  // The whole mask is compared, so this bit combined with another is written as a number.
  note("glPushClientAttrib", mask == GL_CLIENT_VERTEX_ARRAY_BIT ? "GL_CLIENT_VERTEX_ARRAY_BIT"
                                                               : std::to_string(mask));
}
void GlCalls::popClientAttrib() {
  glPopClientAttrib();
  note("glPopClientAttrib", "");
}
void GlCalls::pushMatrix() {
  glPushMatrix();
  note("glPushMatrix", "");
}
void GlCalls::popMatrix() {
  glPopMatrix();
  note("glPopMatrix", "");
}
void GlCalls::polygonMode(GLenum face, GLenum mode) {
  glPolygonMode(face, mode);
  note("glPolygonMode", join({e(face), e(mode)}));
}
// `count` serves the record only: GL itself reads as many values as `name` calls for, four for
// GL_POSITION. `values` must hold at least the larger of the two.
void GlCalls::lightfv(GLenum light, GLenum name, const GLfloat* values, int count) {
  glLightfv(light, name, values);
  std::string list;
  for (int i = 0; i < count; ++i) list += (i ? ", " : "") + number(values[i]);
  note("glLightfv", join({e(light), e(name), "{" + list + "}"}));
}
void GlCalls::perspective(GLdouble fovY, GLdouble aspect, GLdouble zNear, GLdouble zFar) {
  gluPerspective(fovY, aspect, zNear, zFar);
  note("gluPerspective", join({number(fovY), number(aspect), number(zNear), number(zFar)}));
}
void GlCalls::lookAt(const GLdouble (&eye)[3], const GLdouble (&centre)[3],
                     const GLdouble (&up)[3]) {
  gluLookAt(eye[0], eye[1], eye[2], centre[0], centre[1], centre[2], up[0], up[1], up[2]);
  note("gluLookAt", join({number(eye[0]), number(eye[1]), number(eye[2]), number(centre[0]),
                          number(centre[1]), number(centre[2]), number(up[0]), number(up[1]),
                          number(up[2])}));
}

namespace {

std::string line(const GlCall& call) {
  return call.name + "(" + call.args + ")";
}

// Arguments are ignored, because batches make the same calls with different textures or ranges.
// Both blocks must lie inside `calls`; the callers check that before they ask.
bool sameNames(const std::vector<GlCall>& calls, size_t a, size_t b, size_t length) {
  for (size_t j = 0; j < length; ++j)
    if (calls[a + j].name != calls[b + j].name) return false;
  return true;
}

bool drawsInside(const std::vector<GlCall>& calls, size_t from, size_t length) {
  // Matches the name that GlCalls::drawArrays records, so the two strings have to change together
  // or batches stop being folded.
  for (size_t j = from; j < from + length; ++j)
    if (calls[j].name == "glDrawArrays") return true;
  return false;
}

// The longest block a batch's calls can take; longer repeats are listed as they are.
constexpr size_t kLongestBatchBlock = 64;

// How many times the block of `length` calls at `from` repeats back to back, itself included.
size_t repeats(const std::vector<GlCall>& calls, size_t from, size_t length) {
  size_t count = 1;
  // Each copy is compared with the first block, not with the one before it, and the bound admits
  // only whole copies. With 7 calls from `from` and a length of 3, count stops at 2 at most.
  while (from + (count + 1) * length <= calls.size() &&
         sameNames(calls, from, from + count * length, length))
    ++count;
  return count;
}

}  // namespace

// Every pass emits at least one line and moves `i` past at least one call, so the loop ends.
// Identical calls are tried first, then batches, and a call that fits neither is listed alone.
std::vector<std::string> foldCalls(const std::vector<GlCall>& calls) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < calls.size()) {
    // The same call with the same arguments, several times in a row.
    size_t same = 1;
    while (i + same < calls.size() && calls[i + same].name == calls[i].name &&
           calls[i + same].args == calls[i].args)
      ++same;
    if (same > 1) {
      out.push_back(line(calls[i]) + "  x " + std::to_string(same));
      i += same;
      continue;
    }
    // A run of batches: the shortest block holding a draw that repeats with the same calls.
    size_t block = 0, count = 1;
    // Shorter lengths go first, so four copies of a two-call batch are not taken for two copies of
    // a four-call one. The bound leaves room for a second copy, which sameNames reads.
    for (size_t length = 2; length <= kLongestBatchBlock && i + 2 * length <= calls.size(); ++length) {
      if (!drawsInside(calls, i, length) || !sameNames(calls, i, i + length, length)) continue;
      block = length;
      count = repeats(calls, i, length);
      break;
    }
    if (block == 0) {
      out.push_back(line(calls[i]));
      ++i;
      continue;
    }
    // The first batch is listed in full and the later ones only by what changed. Bind 1, draw,
    // bind 2, draw, bind 3, draw gives block 2 and count 3: two full lines, a note of "2 more
    // batches", then one line each for bind 2 and bind 3, provided the draws have equal arguments.
    for (size_t j = 0; j < block; ++j) out.push_back(line(calls[i + j]));
    out.push_back("  the " + std::to_string(block) + " calls above again for " +
                  std::to_string(count - 1) + (count == 2 ? " more batch" : " more batches") +
                  ", each differing from them only in:");
    for (size_t k = 1; k < count; ++k) {
      std::string changed;
      for (size_t j = 0; j < block; ++j) {
        const GlCall& call = calls[i + k * block + j];
        if (call.args == calls[i + j].args) continue;
        if (!changed.empty()) changed += "; ";
        changed += line(call);
      }
      out.push_back("  " + (changed.empty() ? std::string("the same arguments") : changed));
    }
    // Skips all the copies at once. Calls of an incomplete last batch were not counted, so the
    // next pass handles them as ordinary calls.
    i += block * count;
  }
  return out;
}

std::vector<std::string> listingThatFits(const std::vector<std::string>& listing, int rows) {
  // Zero or negative rows count as one, which also keeps `room - 1` below from wrapping round.
  const size_t room = static_cast<size_t>(std::max(rows, 1));
  if (listing.size() <= room) return listing;
  // The last row is kept for the note, so the result has exactly `room` lines. Ten lines in 4 rows
  // show the first 3 and then "... 7 more lines".
  std::vector<std::string> shown(listing.begin(), listing.begin() + (room - 1));
  shown.push_back("... " + std::to_string(listing.size() - (room - 1)) +
                  " more lines (--trace-frame FILE writes them all)");
  return shown;
}
