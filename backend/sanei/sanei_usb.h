// USB access of the SANE support kit. The backend enumerates the bus with its own
// libusb context; this only checks that USB access works, once per process.
#pragma once

// Initialises USB access; repeated calls are counted.
void sanei_usb_init();
// Undoes one sanei_usb_init; the last one releases USB access.
void sanei_usb_exit();
