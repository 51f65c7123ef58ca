# Two scanners of one model whose serial numbers differ in letter case alone, each with
# sheets of its own.
device serial=pvxcase bus=1 address=2
sheets count=1 sides=simplex front=pattern salt=3
device serial=PVXCASE bus=1 address=3
sheets count=1 sides=simplex front=pattern salt=4
