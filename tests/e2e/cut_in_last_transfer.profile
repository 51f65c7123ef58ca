# One duplex sheet whose front stops in the last piece of a page too large for one
# delivery: the read there throws out of the transfer, as a stand-in that ran out of
# memory inside it would.
device serial=PVXE2E-0018 bus=1 address=5 duplex_mode=0
sheets count=1 sides=duplex front=pattern rear=pattern salt=3
fault throw at=read sheet=1 side=front offset=90000000
