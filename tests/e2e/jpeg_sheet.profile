# One emulated scanner of the JPEG test build: it sends its pages as complete JPEG streams.
device vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest serial=PVXE2E-0003 bus=1 address=5 jpeg=jfif
sheets count=1 sides=simplex front=gradient
