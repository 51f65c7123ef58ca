# One scanner whose model is served by a driver of the older interface (the stand-in
# fakeolder library); the driver makes the pages itself (PELVOX_FAKE_OLDER_SHEETS) with
# the pattern of salt=5.
device vid=0xFE11 pid=0x0A0F product=fakeolder serial=PVXE2E-0007 bus=1 address=6
