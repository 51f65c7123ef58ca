# The ultrasonic sensor reports two sheets fed at once on the first sheet.
device serial=PVXE2E-0006 bus=1 address=5
sheets count=3 sides=duplex front=pattern rear=pattern salt=5
fault multifeed sheet=1 offset=5000
