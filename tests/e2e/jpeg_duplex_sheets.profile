# The JPEG test build with three duplex sheets, each side its own content, so that a page
# out of place or from another side does not pass for its own.
device vid=0xFE11 pid=0x0B01 product=pelvox_jpegtest serial=PVXE2E-0015 bus=1 address=5 jpeg=jfif
sheets count=1 sides=duplex front=gradient rear=flat:60
sheets count=1 sides=duplex front=flat:120 rear=gradient
sheets count=1 sides=duplex front=gradient rear=flat:200
