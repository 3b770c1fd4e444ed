/* The least a GL client can do to show the scene: an Xlib window, glXChooseVisual, a GLX
 * context, the scene's arrays read from the files beside this program and drawn with one
 * glDrawArrays from the viewer's start camera, one swap. The viewer's start-up is measured
 * against it. It stays up after the swap until it is killed, so its frame can be looked at. */
#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

/* Built with BARE_MARKS, it writes "mark PHASE SECONDS" (the steady clock) to stderr at the
 * end of each phase, with the viewer's phase names, so the two can be set side by side. */
static void mark(const char* phase) {
#ifdef BARE_MARKS
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  fprintf(stderr, "mark %s %.6f\n", phase, (double)now.tv_sec + now.tv_nsec / 1e9);
#else
  (void)phase;
#endif
}

/* The viewer's caption, client size and start camera. */
static const char kCaption[] = "Kessu Ejemplo 3 (Texture Coord Array)";
enum { kWidth = 312, kHeight = 213 };
static const double kEye[3] = {-128.0, 40.0, 0.0};
static const double kFieldOfView = 60.0, kNear = 0.1, kFar = 10000.0;

/* The whole file named `name` in the program folder `folder`, in fresh memory; null when empty
 * or missing. */
static void* readScene(const char* folder, const char* name, size_t* length) {
  char path[4096];
  snprintf(path, sizeof path, "%s/%s", folder, name);
  *length = 0;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return NULL;
  struct stat st;
  void* data = NULL;
  if (fstat(fd, &st) == 0 && st.st_size > 0) {
    data = calloc(1, (size_t)st.st_size);
    ssize_t got = data ? read(fd, data, (size_t)st.st_size) : -1;
    *length = got > 0 ? (size_t)got : 0;
  }
  close(fd);
  return data;
}

static void programFolder(char* folder, size_t size) {
  const ssize_t n = readlink("/proc/self/exe", folder, size - 1);
  folder[n > 0 ? n : 0] = '\0';
  char* slash = strrchr(folder, '/');
  if (slash) *slash = '\0';
}

/* gluPerspective and gluLookAt with up (0, 1, 0), multiplied onto the projection matrix. */
static void loadCamera(double aspect) {
  const double top = kNear * tan(kFieldOfView * M_PI / 360.0);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glFrustum(-top * aspect, top * aspect, -top, top, kNear, kFar);
  /* Looking along +X: forward f = (1, 0, 0), side s = f x up = (0, 0, 1), up u = (0, 1, 0). */
  const GLdouble view[16] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 1};
  glMultMatrixd(view);
  glTranslated(-kEye[0], -kEye[1], -kEye[2]);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

static Window openWindow(Display* display, XVisualInfo* visual) {
  const Window root = RootWindow(display, visual->screen);
  XSetWindowAttributes attributes;
  attributes.colormap = XCreateColormap(display, root, visual->visual, AllocNone);
  attributes.event_mask = StructureNotifyMask;
  const Window window =
      XCreateWindow(display, root, 0, 0, kWidth, kHeight, 0, visual->depth, InputOutput,
                    visual->visual, CWColormap | CWEventMask, &attributes);
  XStoreName(display, window, kCaption);
  XMapWindow(display, window);
  for (XEvent event;;) {
    XNextEvent(display, &event);
    if (event.type == MapNotify) return window;
  }
}

int main(void) {
  mark("main");
  Display* display = XOpenDisplay(NULL);
  if (!display) {
    fprintf(stderr, "bench_bare_client: cannot open display\n");
    return 1;
  }
  mark("display");
  int attributes[] = {GLX_RGBA,
                      GLX_DOUBLEBUFFER,
                      GLX_RED_SIZE,
                      8,
                      GLX_GREEN_SIZE,
                      8,
                      GLX_BLUE_SIZE,
                      8,
                      GLX_DEPTH_SIZE,
                      24,
                      GLX_STENCIL_SIZE,
                      8,
                      None};
  XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
  if (!visual) {
    fprintf(stderr, "bench_bare_client: no GLX visual\n");
    return 1;
  }
  mark("pixel_format");
  const GLXContext context = glXCreateContext(display, visual, NULL, True);
  const Window window = openWindow(display, visual);
  glXMakeCurrent(display, window, context);
  mark("context");

  char folder[4096];
  programFolder(folder, sizeof folder);
  size_t vertexBytes, normalBytes, colourBytes, texCoordBytes;
  void* vertices = readScene(folder, "Vertices.sng", &vertexBytes);
  void* normals = readScene(folder, "Normals.sng", &normalBytes);
  void* colours = readScene(folder, "Colors.sng", &colourBytes);
  void* texCoords = readScene(folder, "TexCoords.sng", &texCoordBytes);
  const GLsizei count = (GLsizei)(vertexBytes / 12);
  if (normalBytes < 12u * count || colourBytes < 16u * count || texCoordBytes < 8u * count) {
    fprintf(stderr, "bench_bare_client: the scene files in %s are incomplete\n", folder);
    return 1;
  }
  mark("scene");

  glViewport(0, 0, kWidth, kHeight);
  glClearColor(0.1f, 0.2f, 0.5f, 0.0f);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_FRONT);
  loadCamera((double)kWidth / kHeight);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glEnableClientState(GL_TEXTURE_COORD_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, vertices);
  glNormalPointer(GL_FLOAT, 0, normals);
  glColorPointer(3, GL_FLOAT, 16, colours);
  glTexCoordPointer(2, GL_FLOAT, 8, texCoords);
  glDrawArrays(GL_TRIANGLES, 0, count);
  mark("frame_scene");
  glXSwapBuffers(display, window);
  XSync(display, False);
  mark("frame_swap");

  for (XEvent event;;) XNextEvent(display, &event);
}
