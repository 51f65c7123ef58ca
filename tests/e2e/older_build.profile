# One emulated scanner of the older model: no imprinter records, no interrupt endpoint.
# Its inquiry still claims an imprinter, which the older build does not look for.
device vid=0xFE11 pid=0x0A02 product=pelvox_lima_older serial=PVXE2E-0006 bus=1 address=5 older=1
inquiry 97=0x04
sheets count=3 sides=duplex front=pattern rear=pattern salt=5
