// A mesh's own arrays, kept aside while arrays of our own reader's stand in their place, and
// given back before assimp frees its scene.
#pragma once

#include <assimp/scene.h>

struct KeptMeshArrays {
  aiMesh* mesh = nullptr;  // null until keep()
  aiVector3D *vertices = nullptr, *normals = nullptr, *uvs = nullptr;
  aiFace* faces = nullptr;
  unsigned vertexCount = 0, faceCount = 0;

  void keep(aiMesh* m) {
    mesh = m;
    vertices = m->mVertices;
    normals = m->mNormals;
    uvs = m->mTextureCoords[0];
    faces = m->mFaces;
    vertexCount = m->mNumVertices;
    faceCount = m->mNumFaces;
  }
  void giveBack() const {
    if (!mesh) return;
    mesh->mVertices = vertices;
    mesh->mNormals = normals;
    mesh->mTextureCoords[0] = uvs;
    mesh->mFaces = faces;
    mesh->mNumVertices = vertexCount;
    mesh->mNumFaces = faceCount;
  }
};
