# The system refuses this user access to the scanner's USB device.
device serial=PVXE2E-0009 bus=1 address=5 open=access
