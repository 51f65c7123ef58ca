// The unnamed temporary file of a pipe in disk mode. Its descriptor is close-on-exec, so
// that no child the front end starts holds the page's bytes, and above the standard
// descriptors, which a program may run with closed: a descriptor that took one of them
// would receive whatever the program writes there.
#pragma once

// A read-write file of mode 0600 without a name, or -1 (errno set).
int OpenPrivateTempFile();

// fd moved above 2 when it is a standard descriptor, close-on-exec; -1 when it cannot be
// moved (fd is then closed).
int AboveStandardDescriptors(int fd);
