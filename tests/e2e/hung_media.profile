# One emulated scanner that stops answering the media check of the job start.
device serial=PVXE2E-HUNGMED bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=6
fault hang at=media after=1
