# Three duplex sheets of pattern content; the scanner marks both sides of the second blank.
device serial=PVXE2E-0012 bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=5
fault blank sheet=2 count=2
