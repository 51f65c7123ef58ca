# The second sheet jams part way through its front side.
device serial=PVXE2E-0004 bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=5
fault jam sheet=2 side=front offset=5000
