# Another program holds the scanner's USB interface.
device serial=PVXE2E-0010 bus=1 address=5 claim=busy
