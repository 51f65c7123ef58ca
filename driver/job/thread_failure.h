// The end of a job one of whose threads failed: what a job thread's top frame
// (CreateQvThread) does with an exception that ended the thread's body.
#pragma once

// item: the job context the thread ran for. Records the status as the job's failure
// (the page end ends the job with it, whatever page it is on); fails every pipe of the job
// with the status, so that no thread waits on the one that is gone and every reader, the
// delivery too, meets the status after the bytes written before it; then cancels the job,
// so that the I/O thread stops reading the scanner and the job's waits end.
void EndJobAfterThreadFailure(void* item, long lStatus);
