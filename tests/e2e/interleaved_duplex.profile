# Three scanners that send both sides of a sheet in one stream, in duplex transfer modes
# 1, 2 and 3 (mode 3 pads a short last front unit to a whole unit).
device serial=MODE1 duplex_mode=1 bus=1 address=2
sheets count=2 sides=duplex front=pattern rear=pattern salt=5
device serial=MODE2 duplex_mode=2 bus=1 address=3
sheets count=2 sides=duplex front=pattern rear=pattern salt=5
device serial=MODE3 duplex_mode=3 bus=1 address=4
sheets count=2 sides=duplex front=pattern rear=pattern salt=5
