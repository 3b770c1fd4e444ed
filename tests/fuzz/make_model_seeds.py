#!/usr/bin/env python3
"""Writes the hand-made seed inputs of tests/corpus/model/ (run once; the files are kept).

Input layout: one byte naming the format (its index in kModelNames of fuzz_entries.h, the
same list as FORMATS here), then the model file."""
import base64
import json
import os
import io
import struct
import zipfile

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "..", "corpus", "model")
FORMATS = ["obj", "ply", "stl", "gltf", "glb", "dae", "fbx", "3ds", "off", "x", "ac", "lwo", "md2",
           "md3", "mdl", "blend", "ifc", "amf", "3mf", "ase", "ms3d", "smd", "nff", "dxf", "mesh.xml",
           "irrmesh", "xgl", "x3d", "ogex", "b3d", "md5mesh", "raw", "ter", "zae"]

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


def chunk3ds(cid, body, *kids):
    data = body + b"".join(kids)
    return struct.pack("<HI", cid, 6 + len(data)) + data


def three_ds():
    verts = struct.pack("<H", 4) + b"".join(struct.pack("<3f", *p) for p in QUAD)
    uvs = struct.pack("<H", 4) + b"".join(struct.pack("<2f", p[0], p[1]) for p in QUAD)
    group = chunk3ds(0x4130, b"m\0" + struct.pack("<3H", 2, 0, 1))
    faces = chunk3ds(0x4120, struct.pack("<H", 2) +
                     b"".join(struct.pack("<4H", *t, 7) for t in TRIS), group)
    matrix = chunk3ds(0x4160, struct.pack("<12f", 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0))
    mesh = chunk3ds(0x4100, b"", chunk3ds(0x4110, verts), chunk3ds(0x4140, uvs), faces, matrix)
    material = chunk3ds(0xAFFF, b"", chunk3ds(0xA000, b"m\0"),
                        chunk3ds(0xA020, b"", chunk3ds(0x0011, bytes([204, 51, 51]))),
                        chunk3ds(0xA200, b"", chunk3ds(0xA300, b"t.tga\0")))
    editor = chunk3ds(0x3D3D, b"", chunk3ds(0x3D3E, struct.pack("<I", 3)), material,
                      chunk3ds(0x4000, b"q\0", mesh))
    return chunk3ds(0x4D4D, b"", chunk3ds(0x0002, struct.pack("<I", 3)), editor)


FBX_FLAT = [c for p in QUAD for c in p]
FBX_INDICES = [0, 1, 2, -4]
FBX_UV = [c for p in QUAD for c in p[:2]]


def fbx_ascii():
    def arr(values):
        return "*%d {\n a: %s\n}" % (len(values), ",".join("%g" % v for v in values))
    return ("""; FBX 7.4.0 project file
FBXHeaderExtension:  {
 FBXHeaderVersion: 1003
 FBXVersion: 7400
}
GlobalSettings:  {
 Version: 1000
 Properties70:  {
  P: "UpAxis", "int", "Integer", "",1
  P: "UnitScaleFactor", "double", "Number", "",1
 }
}
Objects:  {
 Geometry: 100, "Geometry::q", "Mesh" {
  Vertices: %s
  PolygonVertexIndex: %s
  GeometryVersion: 124
  LayerElementUV: 0 {
   Version: 101
   Name: "uv"
   MappingInformationType: "ByPolygonVertex"
   ReferenceInformationType: "IndexToDirect"
   UV: %s
   UVIndex: %s
  }
  Layer: 0 {
   Version: 100
   LayerElement:  {
    Type: "LayerElementUV"
    TypedIndex: 0
   }
  }
 }
 Model: 200, "Model::q", "Mesh" {
  Version: 232
  Properties70:  {
   P: "Lcl Translation", "Lcl Translation", "", "A",0,0,0
  }
 }
 Material: 300, "Material::m", "" {
  Version: 102
  ShadingModel: "phong"
  Properties70:  {
   P: "DiffuseColor", "Color", "", "A",0.8,0.2,0.2
  }
 }
 Texture: 400, "Texture::t", "" {
  FileName: "t.tga"
  RelativeFilename: "t.tga"
 }
}
Connections:  {
 C: "OO",100,200
 C: "OO",200,0
 C: "OO",300,200
 C: "OP",400,300, "DiffuseColor"
}
""" % (arr(FBX_FLAT), arr(FBX_INDICES), arr(FBX_UV), arr([0, 1, 2, 3]))).encode()


class FbxId(int):
    """An object id: 64 bits in a binary file."""


def fbx_prop(v):
    if isinstance(v, str):
        return b"S" + struct.pack("<I", len(v)) + v.encode()
    if isinstance(v, tuple):  # (code, values) for an array
        code, values = v
        fmt = {"d": "d", "i": "i"}[code]
        data = struct.pack("<%d%s" % (len(values), fmt), *values)
        return code.encode() + struct.pack("<3I", len(values), 0, len(data)) + data
    if isinstance(v, float):
        return b"D" + struct.pack("<d", v)
    if isinstance(v, FbxId):
        return b"L" + struct.pack("<q", v)
    return b"I" + struct.pack("<i", v)


def fbx_node(name, props=(), kids=(), at=0):
    head = 13 + len(name)
    blob = b"".join(fbx_prop(p) for p in props)
    inner = b""
    for k in kids:
        inner += k(at + head + len(blob) + len(inner))
    if kids:
        inner += b"\0" * 13
    end = at + head + len(blob) + len(inner)
    return struct.pack("<3IB", end, len(props), len(blob), len(name)) + name.encode() + blob + inner


def node(name, *props, kids=()):
    return lambda at: fbx_node(name, props, kids, at)


def fbx_binary():
    cls = lambda n, c: n + "\x00\x01" + c
    uv = node("LayerElementUV", 0, kids=[
        node("Version", 101), node("Name", "uv"),
        node("MappingInformationType", "ByPolygonVertex"),
        node("ReferenceInformationType", "IndexToDirect"),
        node("UV", ("d", FBX_UV)), node("UVIndex", ("i", [0, 1, 2, 3]))])
    layer = node("Layer", 0, kids=[node("Version", 100), node("LayerElement", kids=[
        node("Type", "LayerElementUV"), node("TypedIndex", 0)])])
    geometry = node("Geometry", FbxId(100), cls("q", "Geometry"), "Mesh", kids=[
        node("Vertices", ("d", [float(v) for v in FBX_FLAT])),
        node("PolygonVertexIndex", ("i", FBX_INDICES)), node("GeometryVersion", 124), uv, layer])
    model = node("Model", FbxId(200), cls("q", "Model"), "Mesh", kids=[node("Version", 232)])
    material = node("Material", FbxId(300), cls("m", "Material"), "", kids=[
        node("Version", 102), node("ShadingModel", "phong"), node("Properties70", kids=[
            node("P", "DiffuseColor", "Color", "", "A", 0.8, 0.2, 0.2)])])
    top = [node("FBXHeaderExtension", kids=[node("FBXHeaderVersion", 1003),
                                            node("FBXVersion", 7400)]),
           node("GlobalSettings", kids=[node("Version", 1000), node("Properties70", kids=[
               node("P", "UpAxis", "int", "Integer", "", 1)])]),
           node("Objects", kids=[geometry, model, material]),
           node("Connections", kids=[node("C", "OO", FbxId(100), FbxId(200)),
                                     node("C", "OO", FbxId(200), FbxId(0)),
                                     node("C", "OO", FbxId(300), FbxId(200))])]
    out = b"Kaydara FBX Binary  \0\x1a\0" + struct.pack("<I", 7400)
    for t in top:
        out += t(len(out))
    return out + b"\0" * 13


def dae_polylist():
    pos = " ".join("%g %g %g" % p for p in QUAD)
    uv = " ".join("%g %g" % p[:2] for p in QUAD)
    return ("""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
<asset><unit name="centimeter" meter="0.01"/><up_axis>Z_UP</up_axis></asset>
<library_images><image id="img"><init_from>t.tga</init_from></image></library_images>
<library_effects><effect id="fx"><profile_COMMON>
<newparam sid="surf"><surface type="2D"><init_from>img</init_from></surface></newparam>
<newparam sid="samp"><sampler2D><source>surf</source></sampler2D></newparam>
<technique sid="common"><phong><diffuse><texture texture="samp" texcoord="uv0"/></diffuse>
<shininess><float>10</float></shininess></phong></technique></profile_COMMON></effect></library_effects>
<library_materials><material id="mat" name="m"><instance_effect url="#fx"/></material></library_materials>
<library_geometries><geometry id="g"><mesh>
<source id="p"><float_array id="pa" count="12">%s</float_array>
<technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<source id="t"><float_array id="ta" count="8">%s</float_array>
<technique_common><accessor source="#ta" count="4" stride="2"><param name="S" type="float"/>
<param name="T" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<polylist count="1" material="sym"><input semantic="VERTEX" source="#v" offset="0"/>
<input semantic="TEXCOORD" source="#t" offset="1" set="0"/>
<vcount>4</vcount><p>0 0 1 1 2 2 3 3</p></polylist>
</mesh></geometry></library_geometries>
<library_visual_scenes><visual_scene id="s"><node id="n"><translate>0 0 1</translate>
<rotate>0 0 1 30</rotate><scale>2 2 2</scale>
<instance_geometry url="#g"><bind_material><technique_common>
<instance_material symbol="sym" target="#mat"><bind_vertex_input semantic="uv0"
 input_semantic="TEXCOORD" input_set="0"/></instance_material>
</technique_common></bind_material></instance_geometry></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
""" % (pos, uv)).encode()


def dae_polygons_nodes():
    pos = " ".join("%g %g %g" % p for p in QUAD)
    return ("""<?xml version="1.0"?>
<COLLADA xmlns="http://www.collada.org/2008/03/COLLADASchema" version="1.5.0">
<asset><up_axis>X_UP</up_axis></asset>
<library_geometries><geometry id="g" name="quad"><mesh>
<source id="p"><float_array id="pa" count="12">%s</float_array>
<technique_common><accessor source="#pa" count="4" stride="3"><param name="X" type="float"/>
<param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
<vertices id="v"><input semantic="POSITION" source="#p"/></vertices>
<polygons count="2"><input semantic="VERTEX" source="#v" offset="0"/><p>0 1 2</p>
<p>0 2 3</p></polygons>
<lines count="1"><input semantic="VERTEX" source="#v" offset="0"/><p>0 2</p></lines>
</mesh></geometry></library_geometries>
<library_nodes><node id="lib"><matrix>1 0 0 1 0 1 0 0 0 0 1 0 0 0 0 1</matrix>
<instance_geometry url="#g"/></node></library_nodes>
<library_visual_scenes><visual_scene id="s"><node id="a"><instance_node url="#lib"/>
<node id="b"><lookat>0 0 5 0 0 0 0 1 0</lookat><instance_geometry url="#g"/></node></node>
</visual_scene></library_visual_scenes>
<scene><instance_visual_scene url="#s"/></scene>
</COLLADA>
""" % pos).encode()


def gltf1_doc(buffer_uri, image):
    buf = b"".join(struct.pack("<3f", *p) for p in QUAD)
    buf += b"".join(struct.pack("<2f", p[0], 1 - p[1]) for p in QUAD)
    buf += struct.pack("<6H", 0, 1, 2, 0, 2, 3)
    doc = {
        "asset": {"version": "1.0"}, "scene": "s", "scenes": {"s": {"nodes": ["n"]}},
        "nodes": {"n": {"meshes": ["m"], "matrix": [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1]}},
        "meshes": {"m": {"primitives": [{"attributes": {"POSITION": "pos", "TEXCOORD_0": "uv"},
                                         "indices": "idx", "material": "mat", "mode": 4}]}},
        "materials": {"mat": {"values": {"diffuse": "tex"}}},
        "textures": {"tex": {"source": "img", "format": 6408, "target": 3553}},
        "images": {"img": image},
        "buffers": {"b": {"byteLength": len(buf), "uri": buffer_uri(buf)}},
        "bufferViews": {"bv": {"buffer": "b", "byteOffset": 0, "byteLength": 80, "target": 34962},
                        "bi": {"buffer": "b", "byteOffset": 80, "byteLength": 12, "target": 34963}},
        "accessors": {"pos": {"bufferView": "bv", "byteOffset": 0, "componentType": 5126,
                              "count": 4, "type": "VEC3"},
                      "uv": {"bufferView": "bv", "byteOffset": 48, "componentType": 5126,
                             "count": 4, "type": "VEC2"},
                      "idx": {"bufferView": "bi", "byteOffset": 0, "componentType": 5123,
                              "count": 6, "type": "SCALAR"}},
    }
    return doc, buf


def gltf1():
    uri = lambda b: "data:application/octet-stream;base64," + base64.b64encode(b).decode()
    doc, _ = gltf1_doc(uri, {"uri": "data:image/png;base64," + base64.b64encode(PNG).decode()})
    return json.dumps(doc).encode()


def glb1():
    doc, buf = gltf1_doc(lambda b: "data:,", {"uri": "t.png"})
    doc["buffers"] = {"binary_glTF": {"byteLength": len(buf), "uri": "data:,"}}
    for view in doc["bufferViews"].values():
        view["buffer"] = "binary_glTF"
    doc["extensionsUsed"] = ["KHR_binary_glTF"]
    js = json.dumps(doc).encode()
    js += b" " * (-len(js) % 4)
    return struct.pack("<4s4I", b"glTF", 1, 20 + len(js) + len(buf), len(js), 0) + js + buf


def x_text():
    verts = ",\n".join("%g;%g;%g;" % p for p in QUAD)
    uvs = ",\n".join("%g;%g;" % (p[0], 1 - p[1]) for p in QUAD)
    return ("""xof 0303txt 0032
Material m {
 0.8;0.2;0.2;1.0;;
 10.0;
 0.0;0.0;0.0;;
 0.0;0.0;0.0;;
 TextureFilename { "t.tga"; }
}
Frame root {
 FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }
 Mesh q {
  4;
  %s;
  2;
  3;0,1,2;,
  3;0,2,3;;
  MeshNormals { 1; 0.0;0.0;1.0;; 2; 3;0,0,0;, 3;0,0,0;; }
  MeshTextureCoords { 4; %s; }
  MeshMaterialList { 1; 2; 0, 0;; { m } }
 }
}
""" % (verts, uvs)).encode()


def ac3d():
    verts = "".join("%g %g %g\n" % p for p in QUAD)
    return ("""AC3Db
MATERIAL "m" rgb 0.8 0.2 0.2  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0
OBJECT world
kids 1
OBJECT poly
name "q"
texture "t.tga"
loc 0 0 0
numvert 4
%snumsurf 2
SURF 0x10
mat 0
refs 4
0 0 0
1 1 0
2 1 1
3 0 1
SURF 0x22
mat 0
refs 2
0 0 0
2 1 1
kids 0
""" % verts).encode()


def iff(cid, body):
    return cid + struct.pack(">I", len(body)) + body + b"\0" * (len(body) % 2)


def lwo_string(s):
    b = s.encode() + b"\0"
    return b + b"\0" * (len(b) % 2)


def lwo2():
    tags = iff(b"TAGS", lwo_string("m"))
    layer = iff(b"LAYR", struct.pack(">HH3f", 0, 0, 0, 0, 0) + lwo_string("q"))
    points = iff(b"PNTS", b"".join(struct.pack(">3f", *p) for p in QUAD))
    uv = iff(b"VMAP", b"TXUV" + struct.pack(">H", 2) + lwo_string("uv") +
             b"".join(struct.pack(">H2f", i, p[0], p[1]) for i, p in enumerate(QUAD)))
    pols = iff(b"POLS", b"FACE" + struct.pack(">5H", 4, 0, 1, 2, 3))
    ptag = iff(b"PTAG", b"SURF" + struct.pack(">HH", 0, 0))
    colr = b"COLR" + struct.pack(">H", 14) + struct.pack(">3fH", 0.8, 0.2, 0.2, 0)
    diff = b"DIFF" + struct.pack(">H", 6) + struct.pack(">fH", 1.0, 0)
    surf = iff(b"SURF", lwo_string("m") + lwo_string("") + colr + diff)
    body = b"LWO2" + tags + layer + points + uv + pols + ptag + surf
    return b"FORM" + struct.pack(">I", len(body)) + body


def md2():
    skins = b"t.pcx".ljust(64, b"\0")
    st = b"".join(struct.pack("<2h", int(p[0] * 7), int(p[1] * 7)) for p in QUAD)
    tris = b"".join(struct.pack("<6h", *t, *t) for t in TRIS)
    frame = struct.pack("<6f", 1, 1, 1, 0, 0, 0) + b"f0".ljust(16, b"\0")
    frame += b"".join(struct.pack("<4B", *(int(c) for c in p), 0) for p in QUAD)
    glcmds = struct.pack("<i", 0)
    # assimp wants bytes after the last part.
    offsets, at = [], 68
    for part in (skins, st, tris, glcmds, frame, b"\0" * 4):
        offsets.append(at)
        at += len(part)
    header = struct.pack("<4s16i", b"IDP2", 8, 8, 8, len(frame), 1, 4, 4, 2, 1, 1,
                         offsets[0], offsets[1], offsets[2], offsets[4], offsets[3], at)
    return header + skins + st + tris + glcmds + frame + b"\0" * 4


def md3():
    shader = b"t.tga".ljust(64, b"\0") + struct.pack("<i", 0)
    tris = b"".join(struct.pack("<3i", *t) for t in TRIS)
    st = b"".join(struct.pack("<2f", p[0], p[1]) for p in QUAD)
    xyz = b"".join(struct.pack("<4h", *(int(c * 64) for c in p), 0) for p in QUAD)
    parts, offsets, at = (tris, shader, st, xyz), [], 108
    for part in parts:
        offsets.append(at)
        at += len(part)
    surface = struct.pack("<4s64s10i", b"IDP3", b"q", 0, 1, 1, 4, 2, offsets[0], offsets[1],
                          offsets[2], offsets[3], at) + b"".join(parts)
    frame = struct.pack("<10f", 0, 0, 0, 1, 1, 0, 0, 0, 0, 1) + b"f0".ljust(16, b"\0")
    head = 108
    header = struct.pack("<4si64s9i", b"IDP3", 15, b"q", 0, 1, 0, 1, 0, head, head + len(frame),
                         head + len(frame), head + len(frame) + len(surface))
    return header + frame + surface


def mdl():
    side = 8
    skin = struct.pack("<i", 0) + bytes(range(side * side))
    st = b"".join(struct.pack("<3i", 0, int(p[0] * 7), int(p[1] * 7)) for p in QUAD)
    tris = b"".join(struct.pack("<4i", 1, *t) for t in TRIS)
    frame = struct.pack("<i", 0) + bytes([0, 0, 0, 0, 1, 1, 0, 0]) + b"f0".ljust(16, b"\0")
    frame += b"".join(struct.pack("<4B", *(int(c) for c in p), 0) for p in QUAD)
    header = struct.pack("<4si3f3ff3f8if", b"IDPO", 6, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0,
                         1, side, side, 4, 2, 1, 0, 0, 1.0)
    return header + skin + st + tris + frame


def blend():
    def block(code, data, sdna=0, count=1):
        return code + struct.pack("<iQii", len(data), 0x1000, sdna, count) + data

    def pad(b):
        return b + b"\0" * (-len(b) % 4)
    names = [b"*next", b"*prev", b"id", b"name[66]", b"totvert", b"x"]
    types = [b"char", b"short", b"int", b"float", b"ListBase", b"ID", b"Mesh"]
    lens = [1, 2, 4, 4, 16, 88, 92]
    structs = [(4, [(5, 0), (5, 1)]), (5, [(5, 0), (5, 1), (0, 3)]), (6, [(5, 2), (2, 4)])]
    dna = b"SDNA" + b"NAME" + struct.pack("<i", len(names)) + pad(b"".join(n + b"\0" for n in names))
    dna += b"TYPE" + struct.pack("<i", len(types)) + pad(b"".join(t + b"\0" for t in types))
    dna += b"TLEN" + pad(b"".join(struct.pack("<h", n) for n in lens))
    dna += b"STRC" + struct.pack("<i", len(structs))
    for t, fields in structs:
        dna += struct.pack("<hh", t, len(fields)) + b"".join(struct.pack("<hh", *f) for f in fields)
    mesh = b"\0" * 16 + b"MEq".ljust(66, b"\0") + b"\0" * 6 + struct.pack("<i", 4)
    return (b"BLENDER-v279" + block(b"ME\0\0", mesh, 2) + block(b"DNA1", dna) +
            block(b"ENDB", b""))


def ifc():
    pts = "".join("#%d=IFCCARTESIANPOINT((%g.,%g.,%g.));\n" % ((70 + i,) + p)
                  for i, p in enumerate(QUAD))
    return ("""ISO-10303-21;
HEADER;
FILE_DESCRIPTION(('ViewDefinition [CoordinationView]'),'2;1');
FILE_NAME('q.ifc','2026-01-01T00:00:00',(''),(''),'','','');
FILE_SCHEMA(('IFC2X3'));
ENDSEC;
DATA;
#3=IFCPERSON($,$,'',$,$,$,$,$);
#4=IFCORGANIZATION($,'o',$,$,$);
#5=IFCPERSONANDORGANIZATION(#3,#4,$);
#6=IFCAPPLICATION(#4,'1','a','a');
#8=IFCOWNERHISTORY(#5,#6,$,.ADDED.,$,$,$,0);
#1=IFCPROJECT('0YvctVUKr0kugbFTf53O9L',#8,'p',$,$,$,$,(#20),#7);
#2=IFCSIUNIT(*,.LENGTHUNIT.,$,.METRE.);
#7=IFCUNITASSIGNMENT((#2));
#10=IFCCARTESIANPOINT((0.,0.,0.));
#11=IFCAXIS2PLACEMENT3D(#10,$,$);
#20=IFCGEOMETRICREPRESENTATIONCONTEXT($,'Model',3,1.E-05,#11,$);
#30=IFCLOCALPLACEMENT($,#11);
#40=IFCSITE('1YvctVUKr0kugbFTf53O9L',#8,'s',$,$,#30,$,$,.ELEMENT.,$,$,$,$,$);
#50=IFCRELAGGREGATES('2YvctVUKr0kugbFTf53O9L',#8,$,$,#1,(#40));
#60=IFCBUILDINGELEMENTPROXY('3YvctVUKr0kugbFTf53O9L',#8,'q',$,$,#30,#90,$,$);
#61=IFCRELCONTAINEDINSPATIALSTRUCTURE('4YvctVUKr0kugbFTf53O9L',#8,$,$,(#60),#40);
%s#74=IFCPOLYLOOP((#70,#71,#72,#73));
#75=IFCFACEOUTERBOUND(#74,.T.);
#76=IFCFACE((#75));
#77=IFCCLOSEDSHELL((#76));
#78=IFCFACETEDBREP(#77);
#80=IFCSHAPEREPRESENTATION(#20,'Body','Brep',(#78));
#90=IFCPRODUCTDEFINITIONSHAPE($,$,(#80));
ENDSEC;
END-ISO-10303-21;
""" % pts).encode()


def amf():
    verts = "".join("<vertex><coordinates><x>%g</x><y>%g</y><z>%g</z></coordinates></vertex>\n" % p
                    for p in QUAD)
    tris = "".join("<triangle><v1>%d</v1><v2>%d</v2><v3>%d</v3>"
                   "<texmap rtexid=\"1\" gtexid=\"1\" btexid=\"1\"><utex1>0</utex1><utex2>1</utex2>"
                   "<utex3>1</utex3><vtex1>0</vtex1><vtex2>0</vtex2><vtex3>1</vtex3></texmap>"
                   "</triangle>\n" % t for t in TRIS)
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<amf unit="millimeter" version="1.1">
<metadata type="name">q</metadata>
<object id="0"><mesh><vertices>
%s</vertices>
<volume materialid="2">
%s</volume></mesh></object>
<material id="2"><color><r>0.8</r><g>0.2</g><b>0.2</b><a>1</a></color></material>
<texture id="1" width="2" height="2" depth="1" type="grayscale">AAECAw==</texture>
<constellation id="3"><instance objectid="0"><deltax>1</deltax><rz>30</rz></instance></constellation>
</amf>
""" % (verts, tris)).encode()


def zip_stored(files):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_STORED) as z:
        for name, body in files:
            z.writestr(zipfile.ZipInfo(name, (2026, 1, 1, 0, 0, 0)), body)
    return out.getvalue()


def three_mf():
    verts = "".join('<vertex x="%g" y="%g" z="%g"/>' % p for p in QUAD)
    tris = "".join('<triangle v1="%d" v2="%d" v3="%d"/>' % t for t in TRIS)
    model = ("""<?xml version="1.0" encoding="UTF-8"?>
<model unit="millimeter" xml:lang="en-US"
 xmlns="http://schemas.microsoft.com/3dmanufacturing/core/2015/02">
<metadata name="Title">q</metadata>
<resources>
<basematerials id="1"><base name="red" displaycolor="#CC3333FF"/></basematerials>
<object id="2" type="model" pid="1" pindex="0"><mesh><vertices>%s</vertices>
<triangles>%s</triangles></mesh></object>
</resources>
<build><item objectid="2" transform="1 0 0 0 1 0 0 0 1 0 0 0"/></build>
</model>
""" % (verts, tris)).encode()
    types = (b'<?xml version="1.0" encoding="UTF-8"?>\n<Types xmlns="http://schemas.openxmlformats.org/'
             b'package/2006/content-types"><Default Extension="rels" ContentType="application/'
             b'vnd.openxmlformats-package.relationships+xml"/><Default Extension="model" '
             b'ContentType="application/vnd.ms-package.3dmanufacturing-3dmodel+xml"/></Types>')
    rels = (b'<?xml version="1.0" encoding="UTF-8"?>\n<Relationships xmlns="http://schemas.'
            b'openxmlformats.org/package/2006/relationships"><Relationship Target="/3D/3dmodel.model"'
            b' Id="rel0" Type="http://schemas.microsoft.com/3dmanufacturing/2013/01/3dmodel"/>'
            b'</Relationships>')
    return zip_stored([("[Content_Types].xml", types), ("_rels/.rels", rels),
                       ("3D/3dmodel.model", model)])


def ase():
    verts = "".join("   *MESH_VERTEX %d %g %g %g\n" % ((i,) + p) for i, p in enumerate(QUAD))
    faces = "".join("   *MESH_FACE %d: A: %d B: %d C: %d AB: 1 BC: 1 CA: 0 *MESH_SMOOTHING 1 "
                    "*MESH_MTLID 0\n" % ((i,) + t) for i, t in enumerate(TRIS))
    tverts = "".join("   *MESH_TVERT %d %g %g 0\n" % (i, p[0], p[1]) for i, p in enumerate(QUAD))
    tfaces = "".join("   *MESH_TFACE %d %d %d %d\n" % ((i,) + t) for i, t in enumerate(TRIS))
    return ("""*3DSMAX_ASCIIEXPORT 200
*SCENE {
 *SCENE_FIRSTFRAME 0
 *SCENE_LASTFRAME 100
}
*MATERIAL_LIST {
 *MATERIAL_COUNT 1
 *MATERIAL 0 {
  *MATERIAL_NAME "m"
  *MATERIAL_DIFFUSE 0.8 0.2 0.2
  *MAP_DIFFUSE {
   *BITMAP "t.tga"
  }
 }
}
*GEOMOBJECT {
 *NODE_NAME "q"
 *NODE_TM {
  *NODE_NAME "q"
  *TM_ROW0 1 0 0
  *TM_ROW1 0 1 0
  *TM_ROW2 0 0 1
  *TM_ROW3 0 0 0
 }
 *MESH {
  *MESH_NUMVERTEX 4
  *MESH_NUMFACES 2
  *MESH_VERTEX_LIST {
%s  }
  *MESH_FACE_LIST {
%s  }
  *MESH_NUMTVERTEX 4
  *MESH_TVERTLIST {
%s  }
  *MESH_NUMTVFACES 2
  *MESH_TFACELIST {
%s  }
 }
 *MATERIAL_REF 0
}
""" % (verts, faces, tverts, tfaces)).encode()


def ms3d():
    out = b"MS3D000000" + struct.pack("<i", 4)
    out += struct.pack("<H", 4) + b"".join(struct.pack("<B3fbB", 0, *p, -1, 1) for p in QUAD)
    out += struct.pack("<H", 2)
    for t in TRIS:
        out += struct.pack("<H3H9f3f3fBB", 0, *t, *([0, 0, 1] * 3),
                           *(QUAD[i][0] for i in t), *(QUAD[i][1] for i in t), 1, 0)
    out += struct.pack("<H", 1) + struct.pack("<B32sH2Hb", 0, b"q", 2, 0, 1, 0)
    out += struct.pack("<H", 1) + struct.pack("<32s16f2fb128s128s", b"m", *([0.2] * 4),
                                              0.8, 0.2, 0.2, 1, *([0] * 8), 10, 1, 0, b"t.tga", b"")
    return out + struct.pack("<ffiH", 24, 0, 1, 0)


def smd():
    tri = ""
    for t in TRIS:
        tri += "t.tga\n" + "".join("0 %g %g %g 0 0 1 %g %g\n" % (QUAD[i] + QUAD[i][:2]) for i in t)
    return ("version 1\nnodes\n0 \"root\" -1\nend\nskeleton\ntime 0\n0 0 0 0 0 0 0\nend\n"
            "triangles\n" + tri + "end\n").encode()


def nff():
    verts = "".join("%g %g %g\n" % p for p in QUAD)
    return ("v\nfrom 0 0 5\nat 0 0 0\nup 0 1 0\nangle 45\nhither 1\nresolution 64 64\n"
            "b 0.1 0.1 0.1\nl 1 1 1\nf 0.8 0.2 0.2 1 0 0 0\np 4\n" + verts +
            "s 2 0 0 0.5\nc 0 0 0 0.5 0 1 0 0.5\n").encode()


def dxf():
    face = ["0", "3DFACE", "8", "0", "62", "1"]
    for k, p in enumerate(QUAD):
        face += ["1%d" % k, "%g" % p[0], "2%d" % k, "%g" % p[1], "3%d" % k, "%g" % p[2]]
    poly = ["0", "POLYLINE", "8", "L", "66", "1", "70", "64", "71", "4", "72", "1"]
    for p in QUAD:
        poly += ["0", "VERTEX", "8", "L", "10", "%g" % p[0], "20", "%g" % p[1], "30", "1",
                 "70", "192"]
    poly += ["0", "VERTEX", "8", "L", "10", "0", "20", "0", "30", "0", "70", "128",
             "71", "1", "72", "2", "73", "3", "74", "4", "0", "SEQEND"]
    lines = (["0", "SECTION", "2", "ENTITIES"] + face + poly + ["0", "ENDSEC", "0", "EOF"])
    return ("\n".join(lines) + "\n").encode()


def ogre_xml():
    verts = "".join('<vertex><position x="%g" y="%g" z="%g"/><normal x="0" y="0" z="1"/>'
                    '<texcoord u="%g" v="%g"/></vertex>\n' % (p + p[:2]) for p in QUAD)
    faces = "".join('<face v1="%d" v2="%d" v3="%d"/>' % t for t in TRIS)
    return ("""<mesh><submeshes><submesh material="m" usesharedvertices="false"
 use32bitindexes="false" operationtype="triangle_list">
<faces count="2">%s</faces>
<geometry vertexcount="4"><vertexbuffer positions="true" normals="true" texture_coords="1"
 texture_coord_dimensions_0="2">
%s</vertexbuffer></geometry></submesh></submeshes>
<submeshnames><submeshname name="q" index="0"/></submeshnames></mesh>
""" % (faces, verts)).encode()


def irrmesh():
    verts = "".join("%g %g %g 0 0 1 ffffffff %g %g\n" % (p + p[:2]) for p in QUAD)
    return ("""<?xml version="1.0"?>
<mesh xmlns="http://irrlicht.sourceforge.net/IRRMESH_09_2007" version="1.0">
<buffer>
<material><enum name="Type" value="solid"/><color name="Diffuse" value="ffcc3333"/>
<texture name="Texture1" value="t.tga"/><bool name="Lighting" value="true"/></material>
<vertices type="standard" vertexCount="4">
%s</vertices>
<indices indexCount="6">0 1 2 0 2 3</indices>
</buffer>
</mesh>
""" % verts).encode()


def xgl():
    pts = "".join('<P ID="%d">%g,%g,%g</P>' % ((i,) + p) for i, p in enumerate(QUAD))
    tcs = "".join('<TC ID="%d">%g,%g</TC>' % (i, p[0], p[1]) for i, p in enumerate(QUAD))
    faces = "".join("<F><MATREF>0</MATREF>" + "".join(
        "<FV%d><PREF>%d</PREF><NREF>0</NREF><TCREF>%d</TCREF></FV%d>" % (k + 1, i, i, k + 1)
        for k, i in enumerate(t)) + "</F>" for t in TRIS)
    return ("""<WORLD><BACKGROUND><BACKCOLOR>0.1,0.1,0.1</BACKCOLOR></BACKGROUND>
<LIGHTING><AMBIENT>0.2,0.2,0.2</AMBIENT></LIGHTING>
<MESH ID="0">%s<N ID="0">0,0,1</N>%s
<MAT ID="0"><AMB>0.2,0.2,0.2</AMB><DIFF>0.8,0.2,0.2</DIFF><SPEC>0,0,0</SPEC><SHINE>0</SHINE></MAT>
%s</MESH>
<OBJECT><TRANSFORM><FORWARD>0,0,1</FORWARD><UP>0,1,0</UP><POSITION>0,0,0</POSITION>
<SCALE>1</SCALE></TRANSFORM><MESHREF>0</MESHREF></OBJECT>
</WORLD>
""" % (pts, tcs, faces)).encode()


def x3d():
    pos = " ".join("%g %g %g" % p for p in QUAD)
    return ("""<?xml version="1.0" encoding="UTF-8"?>
<X3D profile="Interchange" version="3.3"><Scene>
<Transform translation="0 0 1" rotation="0 1 0 0.5"><Shape>
<Appearance><Material diffuseColor="0.8 0.2 0.2"/></Appearance>
<IndexedFaceSet coordIndex="0 1 2 3 -1" texCoordIndex="0 1 2 3 -1">
<Coordinate point="%s"/><TextureCoordinate point="0 0 1 0 1 1 0 1"/></IndexedFaceSet>
</Shape></Transform>
<Shape><IndexedTriangleSet index="0 1 2"><Coordinate point="%s"/></IndexedTriangleSet></Shape>
</Scene></X3D>
""" % (pos, pos)).encode()


def ogex():
    pos = ",".join("{%g,%g,%g}" % p for p in QUAD)
    uv = ",".join("{%g,%g}" % p[:2] for p in QUAD)
    return ("""Metric {string {"up"} {string {"y"}}}
Metric {float {"distance"} {float {1.0}}}
GeometryNode $node1 {
 Name {string {"q"}}
 ObjectRef {ref {$geometry1}}
 MaterialRef {ref {$material1}}
 Transform {float[16] {{1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1}}}
}
GeometryObject $geometry1 {
 Mesh (primitive = "triangles") {
  VertexArray (attrib = "position") {float[3] {%s}}
  VertexArray (attrib = "texcoord") {float[2] {%s}}
  IndexArray {unsigned_int32[3] {{0,1,2},{0,2,3}}}
 }
}
Material $material1 {
 Name {string {"m"}}
 Color (attrib = "diffuse") {float[3] {{0.8,0.2,0.2}}}
 Texture (attrib = "diffuse") {string {"t.tga"}}
}
""" % (pos, uv)).encode()


def b3d_chunk(tag, body):
    return tag + struct.pack("<i", len(body)) + body


def b3d():
    texs = b3d_chunk(b"TEXS", b"t.tga\0" + struct.pack("<2i5f", 1, 2, 0, 0, 1, 1, 0))
    brus = b3d_chunk(b"BRUS", struct.pack("<i", 1) + b"m\0" + struct.pack("<5f3i", 0.8, 0.2, 0.2,
                                                                           1, 0, 1, 0, 0))
    vrts = b3d_chunk(b"VRTS", struct.pack("<3i", 0, 1, 2) +
                     b"".join(struct.pack("<5f", *p, p[0], p[1]) for p in QUAD))
    tris = b3d_chunk(b"TRIS", struct.pack("<i", 0) + b"".join(struct.pack("<3i", *t) for t in TRIS))
    mesh = b3d_chunk(b"MESH", struct.pack("<i", 0) + vrts + tris)
    node_ = b3d_chunk(b"NODE", b"q\0" + struct.pack("<10f", 0, 0, 0, 1, 1, 1, 1, 0, 0, 0) + mesh)
    return b3d_chunk(b"BB3D", struct.pack("<i", 1) + texs + brus + node_)


def md5mesh():
    verts = "".join("\tvert %d ( %g %g ) %d 1\n" % (i, p[0], p[1], i) for i, p in enumerate(QUAD))
    tris = "".join("\ttri %d %d %d %d\n" % ((i,) + t) for i, t in enumerate(TRIS))
    weights = "".join("\tweight %d 0 1.0 ( %g %g %g )\n" % ((i,) + p) for i, p in enumerate(QUAD))
    return ("""MD5Version 10
commandline ""
numJoints 1
numMeshes 1
joints {
\t"root" -1 ( 0 0 0 ) ( 0 0 0 )
}
mesh {
\tshader "t.tga"
\tnumverts 4
%s\tnumtris 2
%s\tnumweights 4
%s}
""" % (verts, tris, weights)).encode()


def raw():
    tri = lambda t: " ".join("%g %g %g" % QUAD[i] for i in t)
    return ("q\n%s\n0.8 0.2 0.2 %s\n" % (tri(TRIS[0]), tri(TRIS[1]))).encode()


def ter():
    side = 4
    heights = b"".join(struct.pack("<h", (x * y) % 7) for y in range(side) for x in range(side))
    return (b"TERRAGENTERRAIN " + b"SIZE" + struct.pack("<hh", side - 1, 0) +
            b"XPTS" + struct.pack("<hh", side, 0) + b"YPTS" + struct.pack("<hh", side, 0) +
            b"SCAL" + struct.pack("<3f", 30, 30, 30) +
            b"ALTW" + struct.pack("<hh", 80, 0) + heights + b"EOF ")


def zae():
    manifest = (b'<?xml version="1.0" encoding="utf-8"?>\n<dae_root>./q.dae</dae_root>\n')
    return zip_stored([("manifest.xml", manifest), ("q.dae", dae_polylist())])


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
# Files our own OBJ reader takes whole: triangles with normals, objects, groups, materials.
seed("obj-plain-triangles", "obj",
     b"v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\nvn 0 0.5 1\n"
     b"o a\nusemtl red\nf 1/1/1 2/2/2 3/3/1\ng b\ns 1\nusemtl blue\nf -4/-3/-2 -2/-1/-1 -1/-2/-2\n"
     b"usemtl red\nf 1/1/1 3/3/2 4/2/1\n")
seed("obj-plain-normals-crlf", "obj",
     b"v 0 0 0\r\nv 1 0 0\r\nv 0 1 0\r\nvn 0 0 1\r\n# c\r\n\r\nf 1//1 2//1 3//1\r\nf 3//1 2//1 1//1")
seed("ply-claims-a-billion", "ply", ply().replace(b"vertex 4", b"vertex 1000000000"))
seed("off-claims-a-billion", "off", b"OFF\n1000000000 1 0\n0 0 0\n")
seed("gltf-truncated", "gltf", gltf()[:300])
seed("glb-truncated", "glb", glb()[:60])
seed("quad-3ds", "3ds", three_ds())
seed("quad-fbx-ascii", "fbx", fbx_ascii())
seed("quad-fbx-binary", "fbx", fbx_binary())
seed("quad-dae-polylist-textured-z-up", "dae", dae_polylist())
seed("quad-dae-1.5-polygons-nodes", "dae", dae_polygons_nodes())
seed("quad-gltf1-embedded", "gltf", gltf1())
seed("quad-glb1", "glb", glb1())
seed("quad-x-text", "x", x_text())
seed("quad-ac3d", "ac", ac3d())
seed("quad-lwo2", "lwo", lwo2())
seed("quad-md2", "md2", md2())
seed("quad-md3", "md3", md3())
seed("quad-mdl-quake", "mdl", mdl())
seed("blend-dna-only", "blend", blend())
seed("quad-ifc2x3", "ifc", ifc())
seed("quad-amf", "amf", amf())
seed("quad-3mf", "3mf", three_mf())
seed("quad-ase", "ase", ase())
seed("quad-ms3d", "ms3d", ms3d())
seed("quad-smd", "smd", smd())
seed("quad-nff", "nff", nff())
seed("quad-dxf", "dxf", dxf())
seed("quad-ogre-xml", "mesh.xml", ogre_xml())
seed("quad-irrmesh", "irrmesh", irrmesh())
seed("quad-xgl", "xgl", xgl())
seed("quad-x3d", "x3d", x3d())
seed("quad-ogex", "ogex", ogex())
seed("quad-b3d", "b3d", b3d())
seed("quad-md5mesh", "md5mesh", md5mesh())
seed("quad-raw", "raw", raw())
seed("terrain-ter", "ter", ter())
seed("quad-zae", "zae", zae())
