# One emulated scanner that stops answering its first feeder check, the one before the
# first job starts.
device serial=PVXE2E-HUNGFIRST bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=6
fault hang at=media
