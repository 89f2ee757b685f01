"""What a folder holds, for the checks that compare a folder before and after
a run: every file by its name relative to the folder ("/" between folders)
with its bytes, and with directories=True each folder too, as "NAME/": None."""
import os


def files_of(directory, directories=False):
    found = {}
    for root, folders, names in os.walk(directory):
        relative = os.path.relpath(root, directory)
        prefix = "" if relative == "." else relative.replace(os.sep, "/") + "/"
        if directories:
            for name in folders:
                found[prefix + name + "/"] = None
        for name in names:
            with open(os.path.join(root, name), "rb") as f:
                found[prefix + name] = f.read()
    return found
