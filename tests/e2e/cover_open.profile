# The feeder cover is open when the first sheet is to be reserved.
device serial=PVXE2E-0005 bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=5
fault cover_open
