// The I/O thread of a scan job: the one thread that talks to the scanner while the job
// runs. It finishes the device set-up that belongs to the scan (fine-tune values,
// hardware image-process record, calibration, colour matrix, gamma, background raster),
// then reads sheet after sheet into the front and rear I/O pipes as packets, releasing
// the unit and checking the feeder between sheets, and may wait between sheets for the
// caller's next QVStartScan (page mode). Every job ends, also after a cancel or an error,
// with a release-unit packet whose blJobFinished is set.
#pragma once

// Thread body; the argument is the job context. Started last by StartJob.
void* IOThread(void* item);
