"""Checks the documents of an installed package, as a reader opens them from the disk: every link of
a Markdown or HTML document in FOLDER to another file leads to a file there, and every link to a
heading (#name, or file#name) to a heading of that document, by GitHub's ids for Markdown and the
ids written for HTML. Prints each broken link and exits with 1 if there is any.

    python3 check_document_links.py FOLDER
"""
import html
import os
import re
import sys

folder = sys.argv[1]


def markdown_ids(text):
    """The ids GitHub gives a Markdown document's headings: lower case, spaces as hyphens,
    punctuation left out, -1, -2 after one met before."""
    ids, seen = set(), {}
    for heading in re.findall(r"^#+ +(.*?) *$", re.sub(r"```.*?```", "", text, flags=re.S), re.M):
        slug = re.sub(r"[^a-z0-9 _-]", "", heading.lower().replace("`", "")).replace(" ", "-")
        count = seen.get(slug, 0)
        seen[slug] = count + 1
        ids.add(slug if count == 0 else f"{slug}-{count}")
    return ids


def document(path):
    """The links of the document at `path`, and the ids of its headings."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if path.endswith(".md"):
        prose = re.sub(r"```.*?```|`[^`\n]*`", "", text, flags=re.S)
        return re.findall(r"\]\(([^)\s]+)\)", prose), markdown_ids(text)
    return ([html.unescape(link) for link in re.findall(r'href="([^"]*)"', text)],
            set(re.findall(r'id="([^"]*)"', text)))


broken = []
documents = [name for name in sorted(os.listdir(folder)) if name.endswith((".md", ".html"))]
for name in documents:
    links, _ = document(os.path.join(folder, name))
    for link in links:
        if re.match(r"^[a-z]+:", link):
            continue  # a web address
        target, _, anchor = link.partition("#")
        target_path = os.path.join(folder, target) if target else os.path.join(folder, name)
        if not os.path.isfile(target_path):
            broken.append(f"{name}: {link}: no such file")
        elif anchor and target_path.endswith((".md", ".html")) and anchor not in document(target_path)[1]:
            broken.append(f"{name}: {link}: no such heading")
print("\n".join(broken) or f"{len(documents)} documents, every link leads somewhere")
sys.exit(1 if broken else 0)
