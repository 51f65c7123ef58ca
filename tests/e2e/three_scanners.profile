# Two scanners of the reference model with different sheets, and one of the second model
# between them on the bus.
device serial=AAA bus=1 address=2
sheets count=1 sides=simplex front=pattern salt=3
device serial=CCC vid=0xFE11 pid=0x0C01 product=pelvox_charlie bus=1 address=4
sheets count=1 sides=simplex front=pattern salt=7
device serial=BBB bus=2 address=3
sheets count=2 sides=simplex front=pattern salt=4
