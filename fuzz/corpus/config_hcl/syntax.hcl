# hash
// slashes
/* block */
Development "label" "two" {
  port = 8443, ratio = 1.5
  on = true
  off = null
  list = [1, "two", [3, 4], { dropped = 1 }]
  "quoted key" = "\u00e9\U0001F600\t\n\"\\"
  text = <<EOF
heredoc
EOF
  indented = <<-EOT
    trimmed
    EOT
  nested { deeper = "x" }
}
development { merged = "yes" }
