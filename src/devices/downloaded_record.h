#pragma once

#include "core/data/jex_data.h"
#include "devices/device_client.h"

namespace velinta {

// A finished download as data, for the window and the command line alike: the final report's
// stream read into a record whose Meta gives the bytes "Сохранить" writes, the repacked .kvr image
// of a KVR download, the UVK text as received (filler of the last block included). A KVR stream
// comes with the data header the engine decoded, which is taken as it is. The stream is read from
// its start wherever its position is.
//
// `Final` is the final report of a request that succeeded (its Stream set). Throws what the reader
// throws for a stream it refuses; the caller's response handler lets it pass back to the client,
// which reports it as the request's failure.
TJEXData DownloadedRecord(TDownloadKind Kind, const TResponse &Final);

}  // namespace velinta
