# One emulated scanner with three duplex sheets of pattern content.
device serial=PVXE2E-0002 bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=5
