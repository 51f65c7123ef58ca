# A bus with no scanner on it.
