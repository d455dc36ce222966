#include "core/common/errors.h"
#include "core/data/jex_data.h"

// Temporary: the KVR and UVK readers land with their own change.
namespace velinta {

void TJEXData::LoadFromStreamKVR(TMemoryStream &) { throw Exception("KVR files are not supported yet"); }
void TJEXData::LoadFromStreamKVRRAW(TMemoryStream &) { throw Exception("KVR raw streams are not supported yet"); }
void TJEXData::LoadFromStreamUVK(TMemoryStream &) { throw Exception("UVK files are not supported yet"); }
void TJEXData::LoadFromStreamUVKRAW(TMemoryStream &) { throw Exception("UVK files are not supported yet"); }

}  // namespace velinta
