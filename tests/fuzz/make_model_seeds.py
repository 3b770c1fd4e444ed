#!/usr/bin/env python3
"""Writes the hand-made seed inputs of tests/corpus/model/ (run once; the files are kept).

Input layout: one byte naming the format (an index into kModelNames of fuzz_entries.h:
obj ply stl gltf glb dae fbx 3ds off), then the model file."""
import base64
import json
import os
import struct

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "corpus", "model")
FORMATS = ["obj", "ply", "stl", "gltf", "glb", "dae", "fbx", "3ds", "off"]

QUAD = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
TRIS = [(0, 1, 2), (0, 2, 3)]


def seed(name, fmt, body):
    with open(os.path.join(out, "seed-" + name), "wb") as f:
        f.write(bytes([FORMATS.index(fmt)]) + body)


def obj():
    text = "".join("v %g %g %g\n" % p for p in QUAD)
    text += "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\nusemtl Default\n"
    text += "f 1/1/1 2/2/1 3/3/1 4/4/1\n"
    return text.encode()


def ply():
    head = "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\n"
    head += "property float z\nproperty float s\nproperty float t\nelement face 1\n"
    head += "property list uchar int vertex_indices\nend_header\n"
    body = "".join("%g %g %g %g %g\n" % (p + p[:2]) for p in QUAD) + "4 0 1 2 3\n"
    return (head + body).encode()


def stl_ascii():
    text = "solid q\n"
    for t in TRIS:
        text += "facet normal 0 0 1\nouter loop\n"
        text += "".join("vertex %g %g %g\n" % QUAD[i] for i in t)
        text += "endloop\nendfacet\n"
    return (text + "endsolid q\n").encode()


def stl_binary():
    body = b"\0" * 80 + struct.pack("<I", len(TRIS))
    for t in TRIS:
        body += struct.pack("<3f", 0, 0, 1)
        for i in t:
            body += struct.pack("<3f", *QUAD[i])
        body += b"\0\0"
    return body


def gltf_parts(png):
    buf = b"".join(struct.pack("<3f", *p) for p in QUAD)
    buf += b"".join(struct.pack("<2f", p[0], 1 - p[1]) for p in QUAD)
    buf += struct.pack("<6H", 0, 1, 2, 0, 2, 3)
    doc = {
        "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}],
        "nodes": [{"mesh": 0, "rotation": [0, 0.7071, 0, 0.7071]}],
        "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "TEXCOORD_0": 1},
                                    "indices": 2, "material": 0}]}],
        "materials": [{"name": "m", "pbrMetallicRoughness": {"baseColorTexture": {"index": 0}}}],
        "textures": [{"source": 0}],
        "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
                        {"buffer": 0, "byteOffset": 48, "byteLength": 32},
                        {"buffer": 0, "byteOffset": 80, "byteLength": 12}],
        "accessors": [{"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
                       "min": [0, 0, 0], "max": [1, 1, 0]},
                      {"bufferView": 1, "componentType": 5126, "count": 4, "type": "VEC2"},
                      {"bufferView": 2, "componentType": 5123, "count": 6, "type": "SCALAR"}],
    }
    return doc, buf


# A 1 x 1 PNG (one red pixel), small enough to keep by hand.
PNG = base64.b64decode(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAIAAACQd1PeAAAADElEQVR4nGP4z8AAAAMBAQDJ/pLvAAAAAElFTkSuQmCC")


def gltf():
    doc, buf = gltf_parts(PNG)
    doc["buffers"] = [{"byteLength": len(buf),
                       "uri": "data:application/octet-stream;base64," + base64.b64encode(buf).decode()}]
    doc["images"] = [{"uri": "data:image/png;base64," + base64.b64encode(PNG).decode()}]
    return json.dumps(doc).encode()


def glb():
    doc, buf = gltf_parts(PNG)
    doc["bufferViews"].append({"buffer": 0, "byteOffset": len(buf), "byteLength": len(PNG)})
    buf += PNG
    buf += b"\0" * (-len(buf) % 4)
    doc["buffers"] = [{"byteLength": len(buf)}]
    doc["images"] = [{"bufferView": 3, "mimeType": "image/png"}]
    js = json.dumps(doc).encode()
    js += b" " * (-len(js) % 4)
    total = 12 + 8 + len(js) + 8 + len(buf)
    return (struct.pack("<4sII", b"glTF", 2, total) + struct.pack("<I4s", len(js), b"JSON") + js +
            struct.pack("<I4s", len(buf), b"BIN\0") + buf)


def dae():
    pos = " ".join("%g %g %g" % p for p in QUAD)
    return ("""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><up_axis>Y_UP</up_axis></asset>
<library_geometries><geometry id="g"><mesh>
<source id="p"><float_array id="pa" count="12">%s</float_array>
<technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<triangles count="2"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2 0 2 3</p></triangles>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="n"><instance_geometry url="#g"/></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
""" % pos).encode()


def off():
    return ("OFF\n4 1 0\n" + "".join("%g %g %g\n" % p for p in QUAD) + "4 0 1 2 3\n").encode()


os.makedirs(out, exist_ok=True)
seed("quad-obj", "obj", obj())
seed("quad-ply", "ply", ply())
seed("quad-stl-ascii", "stl", stl_ascii())
seed("quad-stl-binary", "stl", stl_binary())
seed("quad-gltf-embedded", "gltf", gltf())
seed("quad-glb", "glb", glb())
seed("quad-dae", "dae", dae())
seed("quad-off", "off", off())
seed("obj-index-out-of-range", "obj", b"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf 1 2 9\n")
seed("obj-nan", "obj", b"v nan 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf 1 2 3\nf 2 3 4\n")
seed("ply-claims-a-billion", "ply", ply().replace(b"vertex 4", b"vertex 1000000000"))
seed("off-claims-a-billion", "off", b"OFF\n1000000000 1 0\n0 0 0\n")
seed("gltf-truncated", "gltf", gltf()[:300])
seed("glb-truncated", "glb", glb()[:60])
