// The main window object: it owns every piece of program state, and its handlers and
// per-frame procedures are the whole program.
#pragma once

#include <cstdint>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/pending_import.h"
#include "app/picture_open.h"
#include "app/scene_watch.h"
#include "app/model_scene.h"
#include "app/view_state.h"
#include "frame/camera.h"
#include "frame/orbit.h"
#include "frame/timing.h"
#include "platform/file_watch.h"
#include "platform/keymap.h"
#include "platform/menu.h"
#include "platform/pixel_format.h"
#include "platform/window.h"
#include "render/gl_calls.h"
#include "render/views.h"
#include "scene/geometry.h"
#include "scene/scene_source.h"
#include "scene/texture_cache.h"
#include "scene/types.h"

inline constexpr const char* kCaption = "Kessu Ejemplo 3 (Texture Coord Array)";
// The client area at creation, 4680 x 3195 twips at 15 twips a pixel.
inline constexpr int kTwipsPerPixel = 15;
inline constexpr int kClientWidth = 4680 / kTwipsPerPixel;   // 312
inline constexpr int kClientHeight = 3195 / kTwipsPerPixel;  // 213

inline constexpr int kKeyEscape = 27;
inline constexpr int kKeyHome = 36;             // back to the start
inline constexpr int kKeyScreenshot = 123;      // F12 saves the presented frame as a PNG
inline constexpr int kKeyH = 72, kKeyF1 = 112;  // show or hide the help
inline constexpr int kKeyF5 = 116;              // reloads the scene from disk
// The views for a lesson: batches, texture coordinates, normals, the calls of a frame
inline constexpr int kKeyB = 66, kKeyT = 84, kKeyN = 78, kKeyC = 67;
inline constexpr int kKeyL = 76;                // lighting on and off, as the menu's "&Lighting"
inline constexpr int kKeyE = 69;                // wireframe (edges) on and off
inline constexpr int kKeyO = 79;                // orbit or walk
inline constexpr int kKeyI = 73;                // the statistics panel

// A model's window without --size: this share of the screen each way, at most this large.
inline constexpr double kModelWindowShare = 2.0 / 3.0;
inline constexpr int kModelWindowWidth = 1280, kModelWindowHeight = 800;

// The client size for a model on a screen of `screenWidth` x `screenHeight` (0: no screen,
// then the given default).
void modelClientSize(int screenWidth, int screenHeight, int& width, int& height);

inline constexpr const char* kLogFile = "Log.txt";

struct frmMain {
  frmMain();
  ~frmMain();
  frmMain(const frmMain&) = delete;
  frmMain& operator=(const frmMain&) = delete;

  // Window: the backend that gives it (an X window, or a framebuffer with no display), the
  // window itself, its pixel format and GL context
  const platform::Backend* backend = &platform::fltkBackend();
  platform::Window* window = nullptr;
  PixelFormatDescriptor pixelFormatDesc{};
  int32_t pixelFormat = 0;
  platform::RenderContext renderContext = nullptr;
  std::string programFolder;  // where the default scene and, when it is the user's, the log live
  std::string homeFolder;     // the user's home, found once at start-up; empty when none
  std::string logPath;        // the log file chosen at start-up; empty: the program folder's
  // The PNG the first frame is written to before the run ends (--output); empty for none
  std::string outputFile;
  std::string outputFailure;  // why it could not be written
  // A thumbnail writes nothing but its picture: no log file (messages go to stderr only) and no
  // texture cache
  bool writesOnlyOutput = false;

  // How the scene is shown: the one record of the modes, applied as each frame is drawn
  ViewState view;

  // Right-click menu; its check marks mirror the view state
  platform::Menu* mnuContextual = nullptr;
  platform::MenuItem* mnuLighting = nullptr;
  platform::MenuItem* mnuWireframe = nullptr;

  // Input: 1 while a key is down, by virtual-key code; quitting once the window is closed
  int32_t keys[kKeySlots] = {};
  bool quitting = false;
  bool screenshotRequested = false;  // F12 was pressed: save the next frame before it is presented
  // 1 for a key pressed since this frame's dispatch began, released or not
  int32_t pressedSinceFrame[kKeySlots] = {};
  // Screenshots being encoded and written beside the frame loop; each gives its log line
  std::vector<std::future<std::string>> pendingScreenshots;

  // Scene: where it comes from (see currentSource), its vertex arrays and draw batches, and the
  // GL texture name of each slot
  SceneSource sceneSource;
  std::string sourceName;  // what the progress panel calls a reload of it
  SceneGeometry scene;
  int32_t textures[kTextureSlots] = {};
  TextureCache textureCache;  // where the driver's compressed textures are kept between starts

  // Scenes being opened beside the frame loop: a drop, F5, the command line's PATH
  PendingImport pendingImport;

  // Timing: fps, lastTick, frameTime and the 60-frame counter
  FrameTiming timing{};

  // Frame-rate read-out: the user's decimal separator, and whether GLUT's font can be drawn
  char decimalPoint = '.';
  bool fpsFontReady = false;

  // Mouse: travel and notches since the last frame, and where a left-button drag last was
  MouseInput mouse{};
  bool dragging = false;
  int dragLastX = 0, dragLastY = 0;

  // What the views for a lesson draw with: their textures (made on first use), the normals'
  // lines of the scene shown (made when first shown), the calls of the last frame recorded,
  // and the file the first frame's calls go to (--trace-frame; emptied once written)
  ViewTextures viewTextures{};
  NormalLines normalLines;
  bool normalLinesMade = false;
  std::vector<GlCall> frameCalls;
  GlCalls gl;  // the frame's GL calls, recorded into frameCalls while they are wanted
  std::string traceFile;

  // --watch: the folder of the scene or model shown, watched for saves, and the reload they
  // are waiting for
  bool watching = false;
  std::string scenePath;  // the folder or model named, on the command line or dropped
  platform::FolderWatch* folderWatch = nullptr;
  std::string watchedModel;  // the model file's name in that folder; empty for a scene folder
  WatchTimer watchTimer;

  // Camera and view
  CameraState camera{};
  double aspect = 0.0;  // client width / height, 0 until the first resize
  int viewportHeight = 0;

  // Model camera: a model turns about its centre; the sphere around the scene frames it and
  // gives the planes and the walk's speeds
  bool modelShown = false;  // the scene came from a model file
  BoundingSphere sphere{};
  OrbitState orbit{};
  OrbitInput orbitInput{};  // mouse travel for the orbit since the last frame
  bool orbitFramed = true;  // still at the framed start: a resize frames it again
  bool panning = false;     // the drag under way pans: shift-left or the middle button

  // What the command line asks for beside the scene
  std::optional<bool> startLighting;  // --lighting; unset: a model lit, a folder unlit
  ImportOptions modelOptions = viewerImportOptions();  // --up

  // Statistics: how long the import and the first frame took, in milliseconds (-1: not known)
  int64_t importMs = -1;
  int64_t firstFrameMs = -1;
  uint32_t startTick = 0;  // the tick count when the program started
  // What opening the scene given on the command line said, kept for the log once it is chosen
  std::vector<std::string> openMessages;
  // The scene of a picture (--output, a thumbnail), opening while the context is made; not
  // valid when there is none or it has been taken
  std::future<PictureOpen> pictureOpen;

  // Creates the window on `backend`, its events going to this object's handlers.
  void openWindow(const platform::Backend& on, const char* caption, int width, int height);
  // The handlers as the backend calls them.
  platform::WindowCallbacks windowCallbacks();

  // Load: start-up, frame loop and shutdown, on whichever backend the window came from. Returns
  // false with the reason when there is no GL context or the output file cannot be written. On
  // a window every other path ends the process; offscreen, it returns true once the picture is
  // written.
  bool load(std::string& failure);

  // Event handlers, run inside dispatchEvents().
  void keyDown(int keyCode, int shift);
  void keyUp(int keyCode, int shift);
  void unload(bool& cancel);
  void resize();
  void mouseDown(int button, int shift, int x, int y);
  void mouseMove(int x, int y);
  // What a resize to a client area of width x height does.
  void applyClientSize(int width, int height, bool minimized);
  void mouseUp(int button, int shift, int x, int y);
  void mouseWheel(int notches);
  // A folder or file dropped on the window: opens it in place of the scene. Empty when what
  // was dropped names no local file or folder.
  void pathDropped(const std::string& path);
  void mnuLightingClick();
  void mnuWireframeClick();
  // The menu's check marks and the GL modes follow the view state.
  void applyView();

  // What a key does once when it goes down, beside the key table.
  void keyPressed(int keyCode);

  // Start-up steps. startUp runs every step after the context and the first resize.
  bool makeWindowContext(std::string& failure);
  // Waits for the picture's scene to be opened, when one is opening. False with the reason
  // when it cannot be: what the open said before that is on stderr.
  bool takePictureScene(std::string& failure);
  void startUp();
  void setFixedGlState();
  void loadTextures();
  void loadScene();
  void loadNumberedTextures();
  void loadTextureSlots(const std::vector<int32_t>& slots);
  void placeCamera();  // also what Home does: position, angles and speeds as at start
  // After a scene is loaded: its sphere, and for a new model (`toStart`) the orbit and the light.
  void sceneChanged(bool toStart);
  // O: from the orbit to the walk at the same eye, or back to the orbit about the centre.
  void switchCameraMode();
  void drawStatistics();
  void chooseLogFile();
  void chooseTextureCache();

  // Has the scene asked for opened beside the frame loop, in place of any still pending: a drop,
  // a reload, the command line's PATH.
  void requestScene(SceneRequest request);
  void reloadScene();
  // Shows a scene whose opening has finished, on the frame loop's thread. One that could not
  // be opened or is empty leaves the current scene as it is and logs why.
  void takeOpenedScene();
  void showOpenedScene(OpenedScene opened);
  // The scene's source: the one set before start-up, else the program folder's scene.
  SceneSource& currentSource();
  void prepareFpsText();

  // The frame loop and its steps, in order; drawFrame is one frame short of the swap.
  void frameLoop();
  void drawFrame();
  // False once Escape is down (or was tapped during the last dispatch) or the window closed.
  bool frameContinues() const;
  // Forgets the presses of the last frame, before this frame's dispatch.
  void beginFrameInput();
  void updateTiming();
  int32_t timeFactor() const;
  void updateCamera();
  void drawScene();
  void drawHelp();
  void drawCalls();
  // The name and the percent of the scene being opened, while one is.
  void drawImportProgress();
  void drawFps(double& value);
  // The view key `keyCode` switches, when it is one.
  void switchView(int keyCode);
  // Writes the calls of the frame just drawn to traceFile, once.
  void writeTrace();
  // Watches the folder of the scene shown (again, after a drop), and reloads once a save in it
  // has settled.
  void watchScene();
  void reloadOnSave();
  // Reads the frame about to be presented and has it written to the pictures folder.
  void saveScreenshot();
  // Writes the frame about to be presented to outputFile, and ends the run: that frame is all
  // an output asks for.
  void writeOutput();
  // Logs where the written screenshots went, or why they were not saved; with `waitForAll`,
  // waits for those still being written first.
  void logScreenshots(bool waitForAll);

  // Appends one line to the log beside the executable, and echoes it on stderr.
  void writeLog(const std::string& message);
  // What opening a scene said: a model's importer warnings go to the log alone, each once,
  // with one line on stderr saying how many and where; a folder's lines as writeLog has them.
  void logOpenMessages(const std::vector<std::string>& messages, bool fromModel);
};
