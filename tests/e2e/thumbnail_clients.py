#!/usr/bin/python3
"""Thumbnails as file managers make them: through GNOME's thumbnail factory (which runs the
thumbnailer entry inside bubblewrap) or through tumbler's D-Bus service, from a tree installed
by cmake --install.

    thumbnail_clients.py gnome|tumbler BUILD_DIR

The pictures are kept in $TEST_OUTPUT_DIR (else /tmp/texcoord-test-output) for a person to see.

GNOME's sandbox shows the thumbnailer only /usr (and the libraries' folders), so the tree is
installed into /usr/local on a tmpfs mounted in a mount namespace of this test's own (the script
starts itself again under `unshare --mount`): nothing outside the test sees it. Exit 77 when
that cannot be had (not root), so CTest counts the test as skipped.
"""
import base64
import hashlib
import json
import os
import struct
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
SIZE = 128  # the "normal" size of both clients
PREFIX = "/usr/local"


def fail(message):
    print("thumbnail_clients: " + message, file=sys.stderr)
    sys.exit(1)


def red_cube_gltf(path):
    """A cube of one red material, its buffer inside the file: GNOME's sandbox shows the
    thumbnailer the model file alone, never a file beside it."""
    corners = [(x, y, z) for x in (-1, 1) for y in (-1, 1) for z in (-1, 1)]
    faces = [(0, 1, 3, 2), (4, 6, 7, 5), (0, 4, 5, 1), (2, 3, 7, 6), (0, 2, 6, 4), (1, 5, 7, 3)]
    indices = []
    for a, b, c, d in faces:
        indices += [a, b, c, a, c, d]
    positions = b"".join(struct.pack("<3f", *p) for p in corners)
    index_bytes = b"".join(struct.pack("<H", i) for i in indices)
    data = positions + index_bytes
    gltf = {
        "asset": {"version": "2.0"},
        "scene": 0,
        "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
        "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.9, 0.1, 0.1, 1.0]}}],
        "buffers": [{"byteLength": len(data),
                     "uri": "data:application/octet-stream;base64," +
                            base64.b64encode(data).decode()}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": len(positions)},
                        {"buffer": 0, "byteOffset": len(positions),
                         "byteLength": len(index_bytes)}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 8, "type": "VEC3",
                       "min": [-1, -1, -1], "max": [1, 1, 1]},
                      {"bufferView": 1, "componentType": 5123, "count": len(indices),
                       "type": "SCALAR"}],
    }
    with open(path, "w") as f:
        json.dump(gltf, f)


def install_tree(build):
    if os.geteuid() != 0:
        print("thumbnail_clients: not root: no tmpfs for the installed tree", file=sys.stderr)
        sys.exit(SKIPPED)
    # A private namespace is what makes this mount the test's alone.
    if os.environ.get("TEXCOORD_OWN_MOUNTS") != "1":
        os.environ["TEXCOORD_OWN_MOUNTS"] = "1"
        try:
            os.execvp("unshare", ["unshare", "--mount", "--propagation", "private",
                                  sys.executable] + sys.argv)
        except OSError as e:
            print("thumbnail_clients: no mount namespace: %s" % e, file=sys.stderr)
            sys.exit(SKIPPED)
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", PREFIX], check=True)
    subprocess.run(["cmake", "--install", build, "--prefix", PREFIX], check=True,
                   stdout=subprocess.DEVNULL)


def private_environment(home):
    for d in ("cache", "config", "data", "state", "runtime"):
        os.makedirs(os.path.join(home, d), mode=0o700, exist_ok=True)
    env = {
        "PATH": "/usr/local/bin:/usr/bin:/bin",
        "HOME": home,
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_STATE_HOME": os.path.join(home, "state"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
        "XDG_DATA_DIRS": PREFIX + "/share:/usr/share",
        "GSETTINGS_BACKEND": "memory",
        "LANG": "C.UTF-8",
        "LP_NUM_THREADS": "1",
    }
    return env


def check_picture(width, height, channels, has_alpha, pixels, rowstride, where):
    """Square, with alpha, transparent at the corners, the red cube opaque in the middle."""
    problems = []
    if (width, height) != (SIZE, SIZE):
        problems.append("%dx%d, not %dx%d" % (width, height, SIZE, SIZE))
    if not has_alpha or channels != 4:
        problems.append("no alpha channel")
        return problems

    def pixel(x, y):
        i = y * rowstride + x * 4
        return tuple(pixels[i:i + 4])

    for x, y in ((0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)):
        if pixel(x, y)[3] != 0:
            problems.append("corner %d,%d is %s, not transparent" % (x, y, pixel(x, y)))
    r, g, b, a = pixel(width // 2, height // 2)
    if a != 255 or r < 2 * g or r < 2 * b or r < 60:
        problems.append("the middle is %s, not the opaque red cube" % ((r, g, b, a),))
    drawn = [(x, y) for y in range(height) for x in range(width) if pixel(x, y)[3] == 255]
    share = len(drawn) / float(width * height)
    if not 0.05 < share < 0.95:
        problems.append("the cube covers %.0f%% of the picture" % (share * 100))
    elif drawn:
        # Framed as the window frames it: in the middle.
        xs, ys = [x for x, _ in drawn], [y for _, y in drawn]
        centre = ((min(xs) + max(xs)) / 2.0, (min(ys) + max(ys)) / 2.0)
        if abs(centre[0] - width / 2.0) > width / 10.0 or abs(centre[1] - height / 2.0) > height / 10.0:
            problems.append("the cube is centred at %s, not in the middle" % (centre,))
    return problems


def files_under(folder):
    found = []
    for root, _, files in os.walk(folder):
        found += [os.path.join(root, f) for f in files]
    return sorted(found)


def gnome(model, uri, env, output):
    script = r"""
import sys, gi
gi.require_version('GnomeDesktop', '3.0')
from gi.repository import GnomeDesktop
uri, out = sys.argv[1:3]
factory = GnomeDesktop.DesktopThumbnailFactory.new(GnomeDesktop.DesktopThumbnailSize.NORMAL)
if not factory.can_thumbnail(uri, 'model/gltf+json', 0):
    sys.exit('the factory knows no thumbnailer for model/gltf+json')
pixbuf = factory.generate_thumbnail(uri, 'model/gltf+json', None)
pixbuf.savev(out, 'png', [], [])
"""
    picture = os.path.join(output, "gnome-thumbnail.png")
    # The factory runs the thumbnailer under a seccomp filter that refuses ptrace, which
    # LeakSanitizer needs to stop the threads at exit: in a sanitized build it would end every
    # run with status 1. The viewer's leaks are checked outside the sandbox (tumbler, the
    # thumbnail tests); here the address checks stay on.
    env = dict(env, ASAN_OPTIONS="detect_leaks=0")
    run = subprocess.run(["/usr/bin/python3", "-c", script, uri, picture], env=env,
                         capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        fail("GNOME's factory made no thumbnail: " + run.stderr.strip())
    return picture


def tumbler(model, uri, env, output):
    script = r"""
import sys
from gi.repository import Gio, GLib
uri = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
proxy = Gio.DBusProxy.new_sync(bus, Gio.DBusProxyFlags.NONE, None,
    'org.freedesktop.thumbnails.Thumbnailer1', '/org/freedesktop/thumbnails/Thumbnailer1',
    'org.freedesktop.thumbnails.Thumbnailer1', None)
loop = GLib.MainLoop()
seen = {'ready': False, 'errors': []}
def signal(proxy, sender, name, args):
    if name == 'Ready': seen['ready'] = uri in args[1]
    if name == 'Error': seen['errors'].append(args[3])
    if name == 'Finished': loop.quit()
proxy.connect('g-signal', signal)
proxy.call_sync('Queue', GLib.Variant('(asasssu)', ([uri], ['model/gltf+json'], 'normal',
                                                    'default', 0)),
                Gio.DBusCallFlags.NONE, 60000, None)
GLib.timeout_add_seconds(90, loop.quit)
loop.run()
if not seen['ready']:
    sys.exit('tumbler made no thumbnail: %s' % (seen['errors'] or 'no answer'))
"""
    run = subprocess.run(["dbus-run-session", "--", "/usr/bin/python3", "-c", script, uri],
                         env=env, capture_output=True, text=True, timeout=150)
    if run.returncode != 0:
        fail("tumbler: " + (run.stderr.strip() or "exit %d" % run.returncode))
    name = hashlib.md5(uri.encode()).hexdigest() + ".png"
    return os.path.join(env["XDG_CACHE_HOME"], "thumbnails", "normal", name)


def main():
    client, build = sys.argv[1:3]
    output = os.environ.get("TEST_OUTPUT_DIR") or "/tmp/texcoord-test-output"
    os.makedirs(output, exist_ok=True)
    install_tree(build)
    with tempfile.TemporaryDirectory() as work:
        home = os.path.join(work, "home")
        env = private_environment(home)
        models = os.path.join(work, "models")
        os.makedirs(models)
        model = os.path.join(models, "red cube.gltf")
        red_cube_gltf(model)
        uri = "file://" + model.replace(" ", "%20")
        before = files_under(home)
        started = time.monotonic()
        picture = (gnome if client == "gnome" else tumbler)(model, uri, env, output)
        seconds = time.monotonic() - started

        import gi
        gi.require_version("GdkPixbuf", "2.0")
        from gi.repository import GdkPixbuf
        if not os.path.isfile(picture):
            fail("%s: no thumbnail at %s" % (client, picture))
        pixbuf = GdkPixbuf.Pixbuf.new_from_file(picture)
        problems = check_picture(pixbuf.get_width(), pixbuf.get_height(),
                                 pixbuf.get_n_channels(), pixbuf.get_has_alpha(),
                                 pixbuf.get_pixels(), pixbuf.get_rowstride(), client)
        # Nothing of ours beside the model or in the home: no log, no texture or shader cache.
        if os.listdir(models) != ["red cube.gltf"]:
            problems.append("files beside the model: %s" % os.listdir(models))
        ours = [f for f in files_under(home)
                if f not in before and ("texcoord" in f or "mesa_shader_cache" in f)]
        if ours:
            problems.append("files of the viewer in the home: %s" % ours)
        saved = os.path.join(output, client + "-thumbnail.png")
        if picture != saved:
            subprocess.run(["cp", picture, saved], check=True)
        if problems:
            fail("%s (the picture is %s)" % ("; ".join(problems), saved))
        print("thumbnail_clients: %s made a %dx%d thumbnail with alpha in %.1f s: %s" %
              (client, pixbuf.get_width(), pixbuf.get_height(), seconds, saved))


if __name__ == "__main__":
    main()
