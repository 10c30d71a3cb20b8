# The page's files (in web/), each with the path it is served at and its
# content type: the one list from which the build takes the embedding step's
# inputs and EmbedWebAssets.cmake the table it writes.
set(TBACQ_WEB_ASSETS
    "index.html|/|text/html"
    "app.js|/app.js|text/javascript"
    "style.css|/style.css|text/css")
