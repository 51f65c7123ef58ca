# One emulated scanner that stops answering when its second sheet is read: the image read
# gets no data and no status.
device serial=PVXE2E-HUNG bus=1 address=5
sheets count=5 sides=duplex front=pattern rear=pattern salt=6
fault hang at=read code=0x0000 sheet=2
