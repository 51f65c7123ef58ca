# One emulated scanner of the reference model on the bus.
device serial=PVXE2E-0001 bus=1 address=5
