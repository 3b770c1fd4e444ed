#!/usr/bin/env bash
# make bench: builds the benchmarks in Release, makes the benchmark scenes once, takes every
# figure, and writes the report (PERFORMANCE.md with its plot performance.png) into build-bench/.
# make bench-docs (--docs): writes the same report from the last run's figures into docs/.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build-bench
jobs=${JOBS:-$(nproc)}
sizes=(10000 100000 1000000 10000000)
first_frame_scene=1000000
figures=$build/bench-figures.txt

if [[ ${1:-} == --docs ]]; then
  if [[ ! -s $figures ]]; then
    echo "make bench-docs: no figures in $figures; run make bench first" >&2
    exit 1
  fi
  report=docs
else
  report=$build
fi

if [[ $report == "$build" ]]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j "$jobs" --target \
    bench_scene bench_memory bench_first_frame bench_import bench_bare_client bench_bare_client_traced \
    bench_model_first_frame texcoord-import texcoord-import-helper \
    texcoord-viewer-traced texcoord-viewer texcoord-scene default_scene

  # Scenes are made once and kept until the generator changes (the 10M one is about 500 MB).
  scenes=()
  for n in "${sizes[@]}"; do
    dir=$build/scenes/$n
    if [[ ! $dir/.complete -nt $build/bin/texcoord-scene ]]; then
      rm -rf "$dir" && mkdir -p "$dir"
      "$build/bin/texcoord-scene" generate "$dir" --vertices "$n"
      touch "$dir/.complete"
    fi
    scenes+=("$dir")
  done

  out=$build/bench-output.txt
  {
    "$build/bin/bench_scene" "${scenes[@]}"
    # Each memory figure in a fresh process of its own.
    for dir in "${scenes[@]}"; do "$build/bin/bench_memory" "$dir"; done
    "$build/bin/bench_first_frame" "default=$build/bin" "$build/scenes/$first_frame_scene"
    mkdir -p "$build/models" && "$build/bin/bench_import" "$build/models"
    # A small model of each kind, opened by the viewer: its figures only, not the import's.
    "$build/bin/bench_import" "$build/models" 20000 >/dev/null
    "$build/bin/bench_model_first_frame" "$build/models/grid-20k.glb" "$build/models/grid-20k.obj"
    # The same files drawn to a picture by the viewer and by f3d, at the same size.
    "$build/bin/bench_model_first_frame" --vs-f3d "$build/models/grid-20k.glb" \
      "$build/models/grid-20k.obj" "$build/models/grid-1M.glb" "$build/models/grid-1M.obj"
  } 2>&1 | tee "$out"

  grep -E '^(bench|ratio|info) ' "$out" >"$figures"
  echo
  echo "make bench: $(grep -c -E '^(bench|ratio) ' "$figures") figures in $figures"
fi

# The value of one figure line ("bench NAME: VALUE UNIT" or "ratio NAME: VALUE"), or "n/a".
value() {
  awk -v key="$1" '{ name = $2; sub(/:$/, "", name) } name == key { print $3; found = 1; exit }
                   END { if (!found) print "n/a" }' "$figures"
}
info() {
  awk -v key="$1" '{ name = $2; sub(/:$/, "", name) }
                   name == key { $1 = ""; $2 = ""; sub(/^ +/, ""); print; exit }' "$figures"
}
# "met" or "missed" for a ratio against its bound.
verdict() {
  awk -v v="$1" -v bound="$2" 'BEGIN { if (v == "n/a") print "not measured";
                                        else print (v + 0 <= bound + 0) ? "met" : "missed" }'
}
label() {
  awk -v n="$1" 'BEGIN { if (n >= 950000) printf "%dM", (n + 500000) / 1000000;
                         else if (n >= 9500) printf "%dk", (n + 500) / 1000; else printf "%d", n }'
}

cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
cores=$(nproc)
renderer=$(info gl_renderer)
today=$(date -u -r "$figures" +%Y-%m-%d)

mkdir -p "$report"
data=$build/bench-scaling.dat
{
  echo "# vertices load_ms read_ms frame_ms bare_ms loaded_MiB needed_MiB fixed_MiB"
  for n in "${sizes[@]}"; do
    l=$(label "$n")
    vertices=$(info "scene_$l" | awk '{ print $1 }')
    echo "$vertices $(value "load_$l") $(value "read_$l") $(value "frame_draw_$l")" \
      "$(value "frame_bare_$l") $(value "memory_loaded_$l") $(value "memory_needed_$l")" \
      "$(value "memory_fixed_$l")"
  done
} >"$data"

gnuplot <<EOF
set terminal pngcairo size 1100,460 font "DejaVu Sans,10"
set output "$report/performance.png"
set multiplot layout 1,2 title "texcoord-viewer scaling, $today, $renderer"
set logscale xy
set grid
set key top left
set xlabel "vertices"
set format x "10^{%L}"
set ylabel "milliseconds (median)"
set title "Loading and drawing"
plot "$data" using 1:2 with linespoints lw 2 pt 7 title "load (loadSceneGeometry)", \
     "" using 1:3 with linespoints lw 2 pt 6 dt 2 title "read the five files", \
     "" using 1:4 with linespoints lw 2 pt 5 title "frame (drawScene + glFinish)", \
     "" using 1:5 with linespoints lw 2 pt 4 dt 2 title "bare glDrawArrays frame"
set ylabel "MiB"
set title "Peak resident memory after loading"
plot "$data" using 1:(\$6-\$8) with linespoints lw 2 pt 7 title "peak minus the driver's fixed cost", \
     "" using 1:7 with linespoints lw 2 pt 6 dt 2 title "56 bytes a vertex + textures"
unset multiplot
EOF

# The measuring build's phases: name, then what happens in it.
phases=(
  "main|exec to \`main\`: the dynamic loader maps and binds about 35 libraries"
  "display|\`XOpenDisplay\`, FLTK's atoms in one batch, FLTK's display set-up (input method), key auto-repeat"
  "window|the FLTK window object (no X window yet), the icon's pixels copied"
  "pixel_format|the first GLX call: Mesa loads its driver and makes the llvmpipe screen"
  "context|the X window made and mapped, the GLX context made current"
  "show|the window shown, the first resize: viewport and projection"
  "fixed_state|clear colour, shading, depth test, culling"
  "readout|the user's decimal separator"
  "wall.tga|read, parse, the driver's compressed levels kept from an earlier start uploaded"
  "ground.tga|the same"
  "roof.tga|the same, 32 bits"
  "scene|the five geometry files read (at once from 64k vertices), the batches built"
  "frame_events|the first event dispatch"
  "frame_scene|timing, camera, \`drawScene\`: llvmpipe compiles the textured draw's programs"
  "frame_readout|\`drawFps\`: raster position and the glyph bitmaps"
  "frame_swap|the swap: the text's bitmaps flushed, the frame rasterised and copied"
  "presented|from the swap to the frame seen on screen"
)
# A phase the bare client does not have shows a dash.
cell() { local v; v=$(value "$1"); [[ $v == n/a ]] && echo "-" || echo "$v"; }
startup_rows=$(for phase in "${phases[@]}"; do
  name=${phase%%|*}
  echo "| $name | ${phase#*|} | $(cell "startup_default_$name") |" \
    "$(cell "startup_bare_default_$name") | $(cell "startup_1M_$name") |" \
    "$(cell "startup_bare_1M_$name") |"
done)

scaling_rows=$(awk 'NR > 1 { printf "| %d | %s | %s | %s | %s | %.1f | %.1f |\n", $1, $2, $3, $4, $5, $6 - $8, $7 }' "$data")

cat >"$report/PERFORMANCE.md" <<EOF
# Performance

Written by \`make bench\` from its figures of $today.

- CPU: $cpu, $cores threads
- GL renderer: $renderer (Mesa, offscreen through EGL surfaceless for the in-process figures,
  GLX under Xvfb for the first frame)
- Scenes: \`texcoord-scene generate DIR --vertices N\` for N of about 10k, 100k, 1M and 10M
  (kept in build-bench/scenes/), drawn from the start camera in a 312 x 213 viewport, the
  viewer's client area at start-up.

Times are medians of 5 runs (Google Benchmark repetitions; for the first frame, the rounds
of starts counted in its table), wall-clock, with every file in the page cache. Ratios are
lower-is-better.

## Targets

| Comparison | Value | Target | |
|---|---|---|---|
| load_vs_read at 1M | $(value load_vs_read_1M) | <= 1.2 | $(verdict "$(value load_vs_read_1M)" 1.2) |
| load_vs_read at 10M | $(value load_vs_read_10M) | <= 1.2 | $(verdict "$(value load_vs_read_10M)" 1.2) |
| frame_vs_bare at 1M | $(value frame_vs_bare_1M) | <= 1.05 | $(verdict "$(value frame_vs_bare_1M)" 1.05) |
| memory_vs_needed at 1M | $(value memory_vs_needed_1M) | <= 1.15 | $(verdict "$(value memory_vs_needed_1M)" 1.15) |
| memory_vs_needed at 10M | $(value memory_vs_needed_10M) | <= 1.15 | $(verdict "$(value memory_vs_needed_10M)" 1.15) |
| first_frame_vs_bare, default village | $(value first_frame_vs_bare_default) | <= 1.2 | $(verdict "$(value first_frame_vs_bare_default)" 1.2) |
| first_frame_vs_bare at 1M | $(value first_frame_vs_bare_1M) | <= 1.2 | $(verdict "$(value first_frame_vs_bare_1M)" 1.2) |
| import_vs_parse at 1M, OBJ | $(value import_vs_parse_1M_obj) | <= 1.3 | $(verdict "$(value import_vs_parse_1M_obj)" 1.3) |
| import_vs_parse at 1M, GLB | $(value import_vs_parse_1M_glb) | <= 1.3 | $(verdict "$(value import_vs_parse_1M_glb)" 1.3) |
| isolated_vs_in_process at 1M, OBJ | $(value isolated_vs_in_process_1M_obj) | <= 1.1 | $(verdict "$(value isolated_vs_in_process_1M_obj)" 1.1) |
| isolated_vs_in_process at 1M, GLB | $(value isolated_vs_in_process_1M_glb) | <= 1.1 | $(verdict "$(value isolated_vs_in_process_1M_glb)" 1.1) |
| import_memory_vs_needed at 1M, OBJ | $(value import_memory_vs_needed_1M_obj) | <= 2 | $(verdict "$(value import_memory_vs_needed_1M_obj)" 2) |
| import_memory_vs_needed at 1M, GLB | $(value import_memory_vs_needed_1M_glb) | <= 2 | $(verdict "$(value import_memory_vs_needed_1M_glb)" 2) |
| model_first_frame_vs_import_plus_default, 20k GLB | $(value model_first_frame_vs_import_plus_default_grid-20k_glb) | <= 1 | $(verdict "$(value model_first_frame_vs_import_plus_default_grid-20k_glb)" 1) |
| model_first_frame_vs_import_plus_default, 20k OBJ | $(value model_first_frame_vs_import_plus_default_grid-20k_obj) | <= 1 | $(verdict "$(value model_first_frame_vs_import_plus_default_grid-20k_obj)" 1) |
| model_first_frame_vs_f3d, 20k GLB | $(value model_first_frame_vs_f3d_grid-20k_glb) | <= 0.5 | $(verdict "$(value model_first_frame_vs_f3d_grid-20k_glb)" 0.5) |
| model_first_frame_vs_f3d, 20k OBJ | $(value model_first_frame_vs_f3d_grid-20k_obj) | <= 0.5 | $(verdict "$(value model_first_frame_vs_f3d_grid-20k_obj)" 0.5) |
| model_first_frame_vs_f3d, 1M GLB | $(value model_first_frame_vs_f3d_grid-1M_glb) | <= 0.5 | $(verdict "$(value model_first_frame_vs_f3d_grid-1M_glb)" 0.5) |
| model_first_frame_vs_f3d, 1M OBJ | $(value model_first_frame_vs_f3d_grid-1M_obj) | <= 0.5 | $(verdict "$(value model_first_frame_vs_f3d_grid-1M_obj)" 0.5) |

## Scaling

| Vertices | Load (ms) | Read only (ms) | Frame (ms) | Bare frame (ms) | Peak after load minus fixed (MiB) | Arrays + textures (MiB) |
|---|---|---|---|---|---|---|
$scaling_rows

The driver's fixed cost (a context that has drawn one triangle) is $(value memory_fixed_1M) MiB
of resident memory; drawing the first frame of the scene adds
$(awk -v a="$(value memory_drawn_1M)" -v b="$(value memory_loaded_1M)" 'BEGIN { printf "%.1f", a - b }') MiB at 1M
and $(awk -v a="$(value memory_drawn_10M)" -v b="$(value memory_loaded_10M)" 'BEGIN { printf "%.1f", a - b }') MiB at 10M: the driver's own buffers, not a copy of the arrays.

![Load, frame and memory against vertices](performance.png)

At 10M the village is about 4 100 streets side by side, 1.3 million units across, a hundred
times the far plane, so most of it is clipped before rasterisation and the frame time grows
more slowly than the vertex count.

## What the figures say

- Loading costs no more than reading the same bytes one file after another. The loader
  reads each file with one \`read\` straight into its \`calloc\`ed array and copies nothing;
  from 64k vertices the five reads run at once, one thread each, which is why a large load
  can take less than the bare read. Its only work of its own, \`buildBatches\` (whitening the
  colours and finding the runs), is $(value batches_1M) ms at 1M, a few per cent of the load.
  Both the load and the bare read are dominated by the kernel faulting in fresh zero pages
  (about 0.8 GB/s a core on this virtual machine, where a copy from the page cache alone runs
  at about 10 GB/s), and that part goes as fast again on every core. Tried by hand at 1M:
  reading into \`MADV_HUGEPAGE\` memory was slower (71 ms against 44 ms), and
  \`MAP_POPULATE\` faster (37 ms) but it would make the never-written batch table and the
  spare third of the texture-coordinate buffer resident, 16 more bytes a vertex, past the
  memory target.
- A frame costs what one bare \`glDrawArrays\` of the same arrays costs: three batches, each
  a handful of state calls and one draw; nothing per vertex on the host.
- Memory after loading is under the 56 bytes a vertex, because 4 of them (the last third of
  each texture-coordinate slot) and the batch table beyond its first entries are never
  written and so never become resident.
- Of these figures only the load was changed for speed (the reads at once, for the start-up
  below); a tighter batch pass would save at most a per cent of a load.

## Start-up to the first frame

| Scene | Viewer (ms) | Bare GL client (ms) | Ratio, median of pairs | Pairs | Target | |
|---|---|---|---|---|---|---|
| default village, $(info first_frame_scene_default) | $(value first_frame_default) | $(value first_frame_bare_default) | $(value first_frame_vs_bare_default) | $(info first_frame_pairs_default) | <= 1.2 | $(verdict "$(value first_frame_vs_bare_default)" 1.2) |
| 1M, $(info first_frame_scene_1M) | $(value first_frame_1M) | $(value first_frame_bare_1M) | $(value first_frame_vs_bare_1M) | $(info first_frame_pairs_1M) | <= 1.2 | $(verdict "$(value first_frame_vs_bare_1M)" 1.2) |

| Scene, nothing kept in the viewer's cache | Viewer (ms) | Ratio to the bare client, median of pairs |
|---|---|---|
| default village | $(value first_frame_cold_default) | $(info first_frame_cold_vs_bare_default) |
| 1M | $(value first_frame_cold_1M) | $(info first_frame_cold_vs_bare_1M) |

Exec to the first frame on screen. The viewer's starts share one cache folder, as a user's
starts do after the first: its three textures are kept there as the driver compressed them.
The second table is the first start on a machine (or after a driver update or a change of
texture), timed in the same rounds with an empty cache: every texture compressed again, read
back and written. Both programs keep Mesa's compiled shaders where they were.

The bare client (\`bench/bare_client.c\`) is the least a GL client can
do to show the same scene: an Xlib window, \`glXChooseVisual\`, a GLX context, the
four arrays read from the same files and drawn with one \`glDrawArrays\` from the same start
camera in the same 312 x 213 viewport, one swap. Everything the viewer does beyond that is in
the table below.

### Where the viewer's milliseconds go

Medians over the measuring builds' starts (\`texcoord-viewer-traced\` and
\`bench_bare_client_traced\`: the same programs with a mark written to stderr at the end of
each phase), in milliseconds; the bare client's phases carry the names of the viewer's that
do the same work. Medians of the parts need not add up to the median of the whole.

| Phase | What happens in the viewer | Viewer, default | Bare, default | Viewer, 1M | Bare, 1M |
|---|---|---|---|---|---|
$startup_rows

The first GLX call (Mesa loads its swrast driver with LLVM and makes the llvmpipe screen),
the context and the first draw (llvmpipe builds the vertex and fragment programs, taken from
Mesa's shader cache) cost both programs the same. What is the viewer's own: more libraries to
load, FLTK's display set-up, the frame-rate text (its raster position, and at the swap the
bitmaps' own programs), and at 1M the fifth file, the batches and the textured draw's heavier
triangle set-up.

### What was tried, and what each gave

Measured by hand on this machine, most of it while other builds ran, so each comparison is a
median of interleaved pairs or of many starts of each build.

- **The compressed textures: kept between starts.** Mesa compresses every mipmap level to
  DXT1 or DXT5 on the host when \`gluBuild2DMipmaps\` hands it the village's three 256 x 256
  images: 17 to 22 ms, a fifth of the bare client's whole start-up. The viewer now reads the
  levels the driver made back once (\`glGetCompressedTexImage\`) and keeps them in
  \`~/.cache/texcoord-viewer/textures/\` under a key of the driver's strings and every byte of
  the image; a later start of the same image on the same driver uploads them with
  \`glCompressedTexImage2D\`: 1.3 ms for the three, and the texture is the same to the bit (the
  gl suite compares every level and parameter of a kept texture with a built one; the e2e
  suite compares two starts' frames pixel for pixel). A first start pays the compression, the
  read-back and the write (second table above). The uncompressed internal formats would have
  been as fast but change the pixels.
- **The window icon: drawn at build time.** Drawing the icon's four sizes with 16 samples a
  pixel took 2.6 to 4.1 ms of every start; \`make_icon_pixels\` now draws them when the viewer
  is built and the start copies 30 KiB. The window phase went to 0.1 ms.
- **FLTK's atoms: one round trip.** FLTK interns 39 atoms one synchronous request at a time as
  it opens the display and maps its window; asking for the same names in one \`XInternAtoms\`
  batch first fills Xlib's atom cache, and FLTK's look-ups are answered there. The display
  phase's requests went from 55 to 18 and the phase from about 5.3 to 4.5 ms (11 starts of each
  build, alternated).
- **glutInit, removed.** GLUT was set up only for \`glutBitmapCharacter\`, but \`glutInit\`
  opens a display connection of its own and asks it for its GLX extensions, which makes Mesa
  load and set up the llvmpipe screen a second time: 15 to 23 ms alone (12.7 to 21.6 ms of it
  that one GLX query). The viewer now draws freeglut's own Helvetica 10 table with
  \`glBitmap\` exactly as \`glutBitmapCharacter\` does (the gl suite compares all 255 glyphs
  pixel for pixel and the raster advance with GLUT's); the read-out phase went from 22.8 ms to
  0.2 ms, and 11 pairs of the old against the new viewer gave a median of 0.90 (0.76 to 1.18).
- **Libraries: nothing to drop.** An empty \`main\` linked like the viewer starts in about 6 ms
  against 3 ms linked like the bare client (20 pairs); the difference is the FLTK chain (Xft,
  fontconfig, freetype, png, brotli), and nearly all of it is the kernel mapping the objects
  (\`LD_DEBUG=statistics\` puts the loader's own relocation work at about 0.5 ms).
  \`-Wl,--as-needed\` leaves the same entries (each is used); FLTK, libstdc++ and libgcc
  linked statically save about 0.5 ms an exec (300 execs of \`--version\` each), too little to
  give up the distribution's shared FLTK.
- **FLTK's display set-up: left.** Besides the atoms, \`fl_open_display\` spends about 2 ms in
  \`XOpenIM\`: Xlib reads its locale tables and the compose file twice and opens a font set
  for the input method; FLTK 1.3 has no switch for its input method. Putting an \`XOpenIM\`
  that opens nothing in front of Xlib's (a throwaway program) saved that, but FLTK then prints
  "XOpenIM() failed" on every start, and the program would be replacing a libX11 function.
- **Waiting for the map: nothing to cut.** FLTK reports the window visible as soon as it is
  shown, so the show phase is a quarter of a millisecond.
- **The frame-rate text: kept.** Its first draw costs about 1 ms in the raster position (Mesa
  runs it through the draw module) and 6 to 9 ms at the swap, where Mesa flushes its bitmap
  cache and llvmpipe builds the programs and the triangle set-up that draw it; with no text at
  all (a throwaway build) the swap took 3.1 ms, as the bare client's does. Every other way to
  put the same pixels on the screen needs programs of its own too.

## Textures

| Image | loadTextureTGA (ms) | Upload alone (ms) | Ratio |
|---|---|---|---|
| 256 x 256, 24 bits | $(value texture_load_256_24) | $(value texture_upload_256_24) | $(value texture_load_vs_upload_256_24) |
| 256 x 256, 32 bits | $(value texture_load_256_32) | $(value texture_upload_256_32) | $(value texture_load_vs_upload_256_32) |
| 1024 x 1024, 24 bits | $(value texture_load_1024_24) | $(value texture_upload_1024_24) | $(value texture_load_vs_upload_1024_24) |
| 1024 x 1024, 32 bits | $(value texture_load_1024_32) | $(value texture_upload_1024_32) | $(value texture_load_vs_upload_1024_32) |

loadTextureTGA is the file read, the parse and the upload, timed to \`glFinish\`; the upload
alone is \`uploadTexture\` of the same image parsed beforehand: \`gluBuild2DMipmaps\` scaling the
whole mipmap chain on the host and the driver storing each level in the compressed internal
format, which Mesa compresses on the host (the village's three textures with their chains
take $(value memory_textures_1M) KiB in GL). The upload is nearly all of the cost; the file
read and the parse add the few per cent of the ratio.

## How each figure is taken

- **load_vs_read**: \`loadSceneGeometry(folderSource(dir), problem)\` (five files into the
  arrays, colours whitened, batches built, arrays freed again) against a loop that opens each
  of the same five files, \`calloc\`s its length and fills it with one \`read\`, then frees
  it. Each iteration runs one of each back to back, so both see the same load from the rest
  of the machine. They run in a child process away from the driver's heap, with glibc's mmap
  threshold pinned at one page, so that every array of both lands on fresh zero pages as in
  the viewer's single load; left adaptive, the threshold rises after each free and later
  rounds get recycled heap that calloc must clear (the 10k scene then showed 1.4).
- **batches**: \`buildBatches\` alone on a loaded scene: the whole of the loader's own work
  beyond the reads.
- **frame_vs_bare**: \`drawScene\` (one \`glDrawArrays\` per batch, state set and cleared per
  batch) against a frame of \`glClear\` and one \`glDrawArrays\` over all vertices with the
  first slot's texture (its few state calls put back what drawScene clears); same offscreen
  context, viewport, start camera and textures; each frame ends with \`glFinish\`, and each
  iteration draws one of each back to back. Frames run in the parent process with glibc's
  threshold left adaptive, as in the viewer: Mesa allocates and frees vertex buffers on every
  draw, and a pinned threshold would make each of them fresh pages (that alone showed as a
  ratio of 1.25 at 1M).
- **memory_vs_needed**: in a fresh process per scene, VmHWM after the context has drawn one
  triangle (the driver's fixed cost) and again after start-up's loading (fixed GL state, the
  three textures, the geometry); the difference against 56 bytes a vertex plus what GL reports
  for the textures' mipmap chains. The last third of the texture-coordinate buffer and all but
  the first entries of the batch table are never written, so they never become resident.
- **texture_load**: bricks at 24 bits and roof tiles at 32, from the village generator, tiled
  to 256 x 256 and 1024 x 1024 and written as uncompressed TGA files; each iteration makes
  one texture each way back to back, and deletes each within its own timing.
- **first_frame_vs_bare**: \`bench_first_frame\` starts the unchanged viewer and the bare client,
  each in a program folder of its own (the scene hard-linked in) under an Xvfb of its own, and
  grabs the window every millisecond with XGetImage; the first grab that shows the clear
  colour is the first swapped frame (before it the window is black). Each round starts the two
  one after the other, which first taking turns, then the measuring build; the ratio is the
  median of the rounds' viewer / bare ratios, so both halves of a pair see the same load. One
  unmeasured start of each warms the page cache.
- **import_vs_parse**: \`bench_import\` writes a waved grid of about 1M triangles (with normals
  and texture coordinates) as OBJ text and as binary glTF, then times \`importModel\` against
  assimp's \`ReadFile\` of the same file with the same post-processing steps and the release of
  its scene, back to back, best of five. The import also writes 56 bytes a vertex of fresh
  arrays (three vertices a triangle) and builds the batches. Both grids are plain files, which
  readers of our own take (\`import/obj_fast\`, \`import/gltf_fast\`): assimp reads only a small
  stand-in of each for its meshes, materials and nodes, and the real geometry is read in parts
  on several cores, so the import takes less than assimp's read alone. From
  100k triangles on, the conversion splits its passes (the count and the box, the placement
  of the unique vertices, the triangles) into one part per core the process may run on, at
  most 16, each done by a thread of its own, so the kernel faults the pages in on several cores
  at once; the parts are joined in order and the arrays come out as one thread writes them.
  \`importModel\` runs in \`texcoord-import-helper\`, a program started afresh for each import,
  whose heap and shared arrays are new pages every time. Each round times it in a fresh process
  of the bench, which, like the viewer, never ran assimp itself, and \`isolated_vs_in_process\`
  sets it against the same import run in the calling process (\`importModelHere\`), also timed
  in a fresh process of the bench, so that both pay for fresh pages as the viewer's first
  import does; \`import_in_process_warm\` is that import again in the bench's own process, whose
  heap the rounds before left (an import after the first in a long-lived process), for
  comparison. The shared file is kept in pieces (the header's page, each array in up to 16
  runs of pages), one shared file each: a file's pages are added under one lock, and the
  threads that fill the arrays' parts at once queued on it when the file was one (the fill of
  the 1M GLB took 60 ms in one file against 15 ms in private memory). The helper frees nothing of assimp's scene (its end takes the memory back at
  once) and maps the model's file rather than reading it (a file cut short under it can only
  crash the helper). The grids' triangles share their corners and have normals, so the result
  crosses as a compact scene: the placed distinct vertices and a corner index for each vertex,
  28 MB against the scene's 168 MB at 1M triangles, written in the shared file's pieces. The
  helper says the scene's vertex count on its pipe before it writes them; the import allocates
  the scene's arrays and faults their pages in on up to 8 threads while the helper goes on,
  then seals the file, lays the scene out in those arrays (about 3 ms on several cores, every
  corner checked) and returns, the mapping and the file let go on a thread of its own, and
  the helper, which takes 20 to 40 ms to give a large model's memory back, is reaped by a
  thread of its own when it ends. So the isolation costs the spawn (5 to 7 ms to the helper's
  \`main\`; an empty program's exec alone takes 2 ms here), the seal and the layout, and saves
  the fresh pages of the arrays, which the in-process import faults in as it writes them (17
  to 23 ms of the 1M GLB's 40 to 45): isolated, the import is as fast or faster. A model with
  points, or a corner without a normal, crosses in the scene's own six arrays without a copy:
  the helper fills the shared pages and unmaps them before it reports (14 to 18 ms at 1M
  triangles).
- **import_memory_vs_needed**: in a fresh process, the peak resident memory one import adds
  against assimp's scene (its vertices, attributes and faces) plus the scene's arrays.
- **model_first_frame_vs_f3d**: \`bench_model_first_frame --vs-f3d\` draws the same file (a grid of
  20k or 1M triangles, GLB and OBJ) into a 640x480 picture with the viewer's \`--output\` and with
  Debian's f3d \`--output\` (on an Xvfb of its own, which f3d needs), exec to exit, starts
  alternating; the median of the viewer's over the median of f3d's.
- **model_first_frame_vs_import_plus_default**: \`bench_model_first_frame\` starts the viewer
  on a model file of about 20k triangles (exec to the first frame on screen) against the sum of
  the import alone, in a fresh process through the viewer's own code (loading the importer
  module and assimp included), and the viewer's first frame on the default village; the median
  of the rounds' ratios. \`..._vs_import_plus_folder\` sets it against the import plus the first
  frame of the same model written as a scene folder, which also counts drawing the model.

## All figures

\`\`\`
$(grep -E '^(bench|ratio) ' "$figures")
\`\`\`
EOF
echo "wrote $report/PERFORMANCE.md and $report/performance.png"
