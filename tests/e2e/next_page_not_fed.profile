# Four sheets; the feeder fails to pick the third one up.
device serial=PVXE2E-0007 bus=1 address=5
sheets count=4 sides=simplex front=pattern salt=5
fault next_page_missed sheet=3
