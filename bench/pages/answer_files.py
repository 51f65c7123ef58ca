"""Truth and answer files of a page set: `key value` lines."""


def read(path):
    """The file's keys and values; nothing when it does not exist."""
    kv = {}
    try:
        with open(path) as f:
            for line in f:
                parts = line.split(None, 1)
                if parts:
                    kv[parts[0]] = parts[1].strip() if len(parts) > 1 else ""
    except OSError:
        pass
    return kv
