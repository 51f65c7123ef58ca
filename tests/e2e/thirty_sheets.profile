# One emulated scanner with a stack of thirty duplex sheets of pattern content.
device serial=PVXE2E-0030 bus=1 address=5
sheets count=30 sides=duplex front=pattern rear=pattern salt=9
