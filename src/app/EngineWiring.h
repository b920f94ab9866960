// The one place where start-up installs every owner that exists into the tables through which
// the libraries below call it (platform/base/ServiceTable.h): playback, routing, projectio,
// recording, tempo, effects, formats, the device layer, the arranger and the application object. Main thread, before other engine threads
// run.
#pragma once

namespace halmora::app
{
// Installs each built owner's table (`Provided<Owner>Services()`), the signal layer's FFT plans
// and dither, the project file's loader of referenced files, the device layer's and the record
// units' start-up steps, the arranger's settings and the effect editors' signal. A slot an owner leaves null keeps its
// pending stand-in; calling it again changes nothing.
void InstallEngineServices();
} // namespace halmora::app
