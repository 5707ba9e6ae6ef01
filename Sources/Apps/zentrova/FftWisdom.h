// The resampler's FFT measurements kept between runs as the application-data item "wisdom", so
// that later runs start with measured plans. Called on the main thread at start and at exit.
#pragma once

namespace qlx {

class CAppData;

// Hands the stored measurements to the resampler. A missing item does nothing; a damaged or
// foreign one is ignored and written to the debug log. True when measurements were taken.
bool loadFftWisdom(CAppData& store);
// Stores the measurements of this run (those loaded at start included).
void storeFftWisdom(CAppData& store);

} // namespace qlx
