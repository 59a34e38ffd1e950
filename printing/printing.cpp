// Bill printing: sheets, capital numerals, templates, preview and print.
