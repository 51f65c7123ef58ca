# Two scanners of the reference build told apart by serial number.
device serial=ENV-1
device serial=ENV-2
sheets count=1
