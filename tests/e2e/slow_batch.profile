# One emulated scanner that feeds thirty duplex sheets at 30 pages a minute (a sheet every
# four seconds) and takes 0.3 seconds for every image read.
device serial=PVXE2E-SLOW bus=1 address=5 ppm=30 delay_us=300000
sheets count=30 sides=duplex front=pattern rear=pattern salt=4
