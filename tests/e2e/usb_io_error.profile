# The scanner's USB device fails with an I/O error as it is opened.
device serial=PVXE2E-0011 bus=1 address=5 open=io
